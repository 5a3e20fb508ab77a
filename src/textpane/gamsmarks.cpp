// SPDX-License-Identifier: GPL-3.0-or-later
#include "textpane/gamsmarks.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "textpane/ttextpane.h"

namespace settree {

namespace {

// A slice of marking gives the event loop back after this long.
constexpr qint64 kSliceMilliseconds = 15;
// The margin's width while any mark is shown, two pixels wider than a symbol.
constexpr int kSymbolMarginWidth = 16;
constexpr int kSymbolSize = 14;

// The colours of the squiggles; the note colour also fills the note symbol's disc.
const QColor kWarningColour(0xD0, 0x20, 0x20);
const QColor kNoteColour(0x20, 0x60, 0xC8);

// The margin symbols: an amber triangle with "!" for a warning, a blue disc with "i" for a note.
QImage symbol(bool warning) {
    // Filled transparent so only the drawn shape covers the margin's background.
    QImage image(kSymbolSize, kSymbolSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    if (warning) {
        const QPolygonF triangle({QPointF(7, 0.5), QPointF(13.5, 13), QPointF(0.5, 13)});
        painter.setPen(QPen(QColor(0x8A, 0x5A, 0x00), 1));
        painter.setBrush(QColor(0xF5, 0xB8, 0x2E));
        painter.drawPolygon(triangle);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 2.5, kSymbolSize, 11), Qt::AlignCenter, QStringLiteral("!"));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kNoteColour);
        painter.drawEllipse(QRectF(0.5, 0.5, 13, 13));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, kSymbolSize, kSymbolSize), Qt::AlignCenter,
                         QStringLiteral("i"));
    }
    return image;
}

} // namespace

// Indicators and markers are defined once for the pane, and later code picks them by these
// numbers.
GamsMarks::GamsMarks(TTextPane& pane, QObject* parent) : QObject(parent), pane_(pane) {
    pane_.indicatorDefine(QsciScintilla::SquiggleIndicator, kWarningIndicator);
    pane_.setIndicatorForegroundColor(kWarningColour, kWarningIndicator);
    pane_.indicatorDefine(QsciScintilla::SquiggleIndicator, kNoteIndicator);
    pane_.setIndicatorForegroundColor(kNoteColour, kNoteIndicator);
    pane_.markerDefine(symbol(true), kWarningMarker);
    pane_.markerDefine(symbol(false), kNoteMarker);
    pane_.setMarginType(kSymbolMargin, QsciScintilla::SymbolMargin);
    // The mask holds bits 20 and 21, one for each marker, so this margin shows these two markers
    // and no others.
    pane_.setMarginMarkerMask(kSymbolMargin, (1 << kWarningMarker) | (1 << kNoteMarker));
    pane_.setMarginWidth(kSymbolMargin, 0); // shown while there are marks

    // With an interval of 0, each timeout comes once the event loop has handled what is waiting,
    // and applySlice then marks for about 15 ms.
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &GamsMarks::applySlice);
    // Tool tip events of the viewport reach eventFilter below.
    pane_.viewport()->installEventFilter(this);

    // The whole text replaced (a load, a rebuild, undoing one) takes its marks along: the
    // underlines go with their text, the symbols would gather on the first line.
    connect(&pane_, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char*, int, int, int, int, int, int, int) {
                // An insertion or deletion makes prepared findings and the wanted check stale. The
                // Beside itself stays in besides_ until its besideDone arrives and erases it.
                if (type &
                    (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)) {
                    // Of another text; a Check waiting for the check beside gets one of the
                    // text as it stands once that is done (see besideDone).
                    prepared_.reset();
                    wanted_ = nullptr;
                }
                if ((type & QsciScintillaBase::SC_MOD_DELETETEXT) && !problems_.empty() &&
                    pane_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH) == 0)
                    Clear();
            });
    // A replaced document also drops a wanted check and any prepared findings.
    connect(&pane_, &TTextPane::DocumentReplaced, this, &GamsMarks::Clear);
}

// Runs the checker and keeps each problem in a compact form. The detail of an OtherSpelling
// problem goes into spellings, and problem.spelling holds its index; other rules keep 0 there. The
// warnings are counted so that Notes is the rest of problems.
GamsMarks::Findings GamsMarks::Find(std::string_view text) {
    Findings found;
    CheckElementTextForGams(text, [&found](const GamsProblem& p) {
        Problem problem{p.line,     static_cast<uint32_t>(p.at),    static_cast<uint32_t>(p.size),
                        p.rule,     static_cast<uint32_t>(p.bytes), 0,
                        p.firstLine};
        if (p.rule == GamsRule::OtherSpelling) {
            problem.spelling = static_cast<uint32_t>(found.spellings.size());
            found.spellings.emplace_back(p.detail);
        }
        if (IsGamsWarning(p.rule))
            ++found.warnings;
        found.problems.push_back(problem);
    });
    return found;
}

// Queued besideDone calls posted for this object are dropped by Qt once it is destroyed, because
// this object is their context.
GamsMarks::~GamsMarks() {
    besides_.clear(); // each waits for its check, which may still tell this object it is done
}

// Dropping the wanted check keeps Check from waiting for it instead of marking these findings.
void GamsMarks::Prepare(Findings findings) {
    dropBeside();
    prepared_ = std::move(findings);
}

// Ids start at 1, since besidesStarted_ begins at 0.
void GamsMarks::PrepareBeside(std::string text) {
    dropBeside();
    prepared_.reset();
    // One check at a time runs beside: one dropped a moment ago ends first.
    besides_.clear();
    besides_.push_back(std::make_unique<Beside>());
    Beside* check = besides_.back().get();
    check->id = ++besidesStarted_;
    check->text = std::move(text);
    // Runs on the worker thread, or here when no thread starts. Told's destructor posts besideDone
    // even when Find throws, so this object always learns that the check ended; Wait in takeBeside
    // rethrows the error.
    check->work.emplace([this, check] {
        const struct Told {
            GamsMarks* marks;
            uint64_t id;
            ~Told() {
                QMetaObject::invokeMethod(
                    marks, [marks = marks, id = id] { marks->besideDone(id); },
                    Qt::QueuedConnection);
            }
        } told{this, check->id};
        check->findings = Find(check->text);
        // Swapping with an empty string frees the copied text's buffer as soon as it is checked.
        std::string().swap(check->text);
    });
    wanted_ = check;
    // Without a thread the work has already run, so takeBeside returns at once. The besideDone
    // that Told queued later finds no Beside with its id and returns.
    if (!check->work->OnItsOwnThread())
        prepared_ = takeBeside(); // no thread: checked here and now
}

// For example, with wanted_ at id 3, the call for id 3 marks or keeps the findings. A call for id
// 2, which SCN_MODIFIED made unwanted, erases that Beside and may start a new check.
void GamsMarks::besideDone(uint64_t id) {
    if (wanted_ && wanted_->id == id) {
        // Read before takeBeside, which resets markWhenFound_.
        const bool markNow = markWhenFound_;
        Findings found = takeBeside();
        if (markNow)
            mark(std::move(found));
        else
            prepared_ = std::move(found);
        return;
    }
    const auto it = std::find_if(besides_.begin(), besides_.end(),
                                 [id](const std::unique_ptr<Beside>& b) { return b->id == id; });
    if (it == besides_.end())
        return; // taken already
    besides_.erase(it);
    // The text changed while a Check waited for its check: the text as it stands now is checked
    // instead, beside as well, the pane's bytes copied since the pane may change meanwhile.
    if (markWhenFound_ && !wanted_) {
        PrepareBeside(std::string(pane_.Document()));
        Check(); // waits for that check, or marks the one made here where no thread started
    }
}

// Callers make sure wanted_ is set. wanted_ always points into besides_, because besideDone erases
// only unwanted checks and PrepareBeside empties besides_ before it sets wanted_.
GamsMarks::Findings GamsMarks::takeBeside() {
    const auto it =
        std::find_if(besides_.begin(), besides_.end(),
                     [this](const std::unique_ptr<Beside>& b) { return b.get() == wanted_; });
    std::unique_ptr<Beside> beside = std::move(*it);
    besides_.erase(it);
    wanted_ = nullptr;
    markWhenFound_ = false;
    // Blocks until the thread ends; for a check made without a thread it returns at once.
    beside->work->Wait(); // rethrows what the check threw
    return std::move(*beside->findings);
}

void GamsMarks::dropBeside() {
    wanted_ = nullptr;
    markWhenFound_ = false;
}

// There are three cases: wait for the wanted check, mark prepared findings, or check the document
// here and now.
void GamsMarks::Check() {
    if (wanted_) {
        // The text is being checked beside: its findings are marked when they come.
        removeMarks();
        markWhenFound_ = true;
        emit SummaryChanged(Summary());
        return;
    }
    // The document's own bytes: nothing changes them while the check runs.
    mark(prepared_ ? std::move(*prepared_) : Find(pane_.Document()));
}

// The first slice runs at once, so a small text is fully marked before this returns, and the timer
// is only needed for the rest.
void GamsMarks::mark(Findings found) {
    removeMarks();
    problems_ = std::move(found.problems);
    spellings_ = std::move(found.spellings);
    warnings_ = found.warnings;
    pane_.setMarginWidth(kSymbolMargin, problems_.empty() ? 0 : kSymbolMarginWidth);
    if (!problems_.empty()) {
        applySlice();
        if (!MarkingDone())
            slices_.start();
    }
    emit SummaryChanged(Summary());
}

void GamsMarks::Clear() {
    dropBeside();
    removeMarks();
    emit SummaryChanged(Summary());
}

// Also forgets prepared findings and a pending mark-when-found, so a Check after Clear checks the
// text again.
void GamsMarks::removeMarks() {
    prepared_.reset();
    markWhenFound_ = false;
    slices_.stop();
    problems_.clear();
    spellings_.clear();
    warnings_ = 0;
    // Only marks applied since the last removal can be in the document. Removing a marker
    // visits every line, which for a million lines shows.
    const bool marked = applied_ > 0;
    applied_ = 0;
    pane_.setMarginWidth(kSymbolMargin, 0);
    if (!marked)
        return;
    // Clearing over the whole length removes every run of both indicators at once.
    const long length = pane_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (const int indicator : {kWarningIndicator, kNoteIndicator}) {
        pane_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator);
        pane_.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0L, length);
    }
    for (const int marker : {kWarningMarker, kNoteMarker})
        pane_.SendScintilla(QsciScintillaBase::SCI_MARKERDELETEALL, marker);
}

// If a Check waits but the text changed since, no check is wanted, and the document is checked
// here instead.
void GamsMarks::FinishMarking() {
    if (markWhenFound_)
        mark(wanted_ ? takeBeside() : Find(pane_.Document()));
    slices_.stop();
    while (applied_ < problems_.size())
        apply(applied_++);
}

// The clock is read only every 256 problems, so a slice ends at a multiple of 256 applied problems
// once 15 ms have passed.
void GamsMarks::applySlice() {
    QElapsedTimer clock;
    clock.start();
    while (applied_ < problems_.size()) {
        apply(applied_++);
        if (applied_ % 256 == 0 && clock.elapsed() >= kSliceMilliseconds)
            break;
    }
    if (MarkingDone())
        slices_.stop();
}

// Uses the line number as checked against the text as it is now, and clamps to that line's end.
// For example, a line starting at 100 and ending at 120, with at 18 and size 6, gives from 118 and
// size 2.
void GamsMarks::apply(size_t index) {
    const Problem& p = problems_[index];
    const auto line = static_cast<long>(p.line);
    if (line >= pane_.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT))
        return; // the text is shorter than when it was checked
    const long start = pane_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long end = pane_.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    const long from = std::min(start + static_cast<long>(p.at), end);
    const long size = std::min(static_cast<long>(p.size), end - from);
    const bool warning = IsGamsWarning(p.rule);
    if (size > 0) {
        pane_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                            warning ? kWarningIndicator : kNoteIndicator);
        // The value is index + 1, because 0 means no indicator; problemOf turns it back into the
        // index.
        pane_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORVALUE, static_cast<long>(index) + 1);
        pane_.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, from, size);
    }
    const int marker = warning ? kWarningMarker : kNoteMarker;
    const long present = pane_.SendScintilla(QsciScintillaBase::SCI_MARKERGET, line);
    // Scintilla can hold the same marker more than once on a line, so a line with several problems
    // gets only one symbol of each kind.
    if (!(present & (1L << marker)))
        pane_.SendScintilla(QsciScintillaBase::SCI_MARKERADD, line, marker);
}

QString GamsMarks::Summary() const {
    if (problems_.empty())
        return {};
    // Counts use the user's locale, so in an English locale 1234 shows as "1,234".
    const QLocale locale;
    QStringList parts;
    const int notes = Notes();
    if (warnings_ > 0)
        parts << locale.toString(warnings_) +
                     (warnings_ == 1 ? QStringLiteral(" warning") : QStringLiteral(" warnings"));
    if (notes > 0)
        parts << locale.toString(notes) +
                     (notes == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
    return QStringLiteral("GAMS: ") + parts.join(QStringLiteral(", "));
}

namespace {

// The indicator's value at that position is 0 where the indicator is not set.
long valueAt(const TTextPane& pane, int indicator, long position) {
    return pane.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, indicator, position);
}

// The start of the first run of an indicator after the run (or the gap) that holds position;
// -1 when there is none.
long nextRunStart(const TTextPane& pane, int indicator, long position) {
    // INDICATOREND gives the end of the run that holds p, whether set or unset, so hopping from
    // end to end alternates between gaps and marks until a set run is found.
    const long length = pane.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    long p = position;
    while (p < length) {
        const long next = pane.SendScintilla(QsciScintillaBase::SCI_INDICATOREND, indicator, p);
        if (next <= p)
            return -1;
        p = next;
        if (p < length && valueAt(pane, indicator, p) != 0)
            return p;
    }
    return -1;
}

} // namespace

bool GamsMarks::GoToNext() {
    const long caret = pane_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    // Returns the earliest start among both indicators; includingIt lets a mark at the start
    // position itself count, which matters when starting again from 0.
    const auto firstFrom = [this](long position, bool includingIt) {
        long best = -1;
        for (const int indicator : {kWarningIndicator, kNoteIndicator}) {
            long start = includingIt && valueAt(pane_, indicator, position) != 0
                             ? position
                             : nextRunStart(pane_, indicator, position);
            if (start >= 0 && (best < 0 || start < best))
                best = start;
        }
        return best;
    };
    // Leaving out the run under the caret makes repeated calls move on to the next mark.
    long target = firstFrom(caret, false);
    if (target < 0)
        target = firstFrom(0, true); // from the top again
    if (target < 0)
        return false;
    pane_.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, target);
    // Unfolds the target's line if it is hidden and scrolls it into view by the pane's visibility
    // policy.
    pane_.SendScintilla(QsciScintillaBase::SCI_ENSUREVISIBLEENFORCEPOLICY,
                        pane_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, target));
    pane_.setFocus();
    return true;
}

// This relies on problems_ being ordered by line, as the checker reports them. Each problem
// becomes a GamsProblem again, with the fields GamsReason reads.
QString GamsMarks::reasonsOf(size_t index) const {
    // The problems of a line are next to each other: the tool tip gives them all.
    size_t first = index;
    while (first > 0 && problems_[first - 1].line == problems_[index].line)
        --first;
    QStringList reasons;
    for (size_t i = first; i < problems_.size() && problems_[i].line == problems_[index].line;
         ++i) {
        const Problem& p = problems_[i];
        GamsProblem problem;
        problem.rule = p.rule;
        problem.bytes = p.bytes;
        problem.firstLine = p.firstLine;
        if (p.rule == GamsRule::OtherSpelling)
            problem.detail = spellings_[p.spelling];
        const QString kind = IsGamsWarning(p.rule) ? QStringLiteral("GAMS warning: ")
                                                   : QStringLiteral("GAMS note: ");
        reasons << kind + pane_.BytesToText(GamsReason(problem));
    }
    return reasons.join(QLatin1Char('\n'));
}

// Whichever indicator is found first, the tool tip lists every problem of that line. An index
// outside problems_ gives nothing.
QString GamsMarks::ReasonsAt(long position) const {
    for (const int indicator : {kWarningIndicator, kNoteIndicator}) {
        const long index = problemOf(valueAt(pane_, indicator, position));
        if (index >= 0 && static_cast<size_t>(index) < problems_.size())
            return reasonsOf(static_cast<size_t>(index));
    }
    return {};
}

// Walks the runs of each indicator along the line until one holds a problem; a line beyond the
// document gives a negative start.
QString GamsMarks::ReasonsOnLine(long line) const {
    const long start = pane_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long end = pane_.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    if (start < 0)
        return {};
    for (const int indicator : {kWarningIndicator, kNoteIndicator}) {
        for (long p = start; p < end;) {
            const QString reasons = ReasonsAt(p);
            if (!reasons.isEmpty())
                return reasons;
            const long next =
                pane_.SendScintilla(QsciScintillaBase::SCI_INDICATOREND, indicator, p);
            if (next <= p)
                break;
            p = next;
        }
    }
    return {};
}

// The margins' widths summed give the x where the text begins. A tool tip event on the viewport is
// always consumed, so the pane shows no tool tip of its own there.
bool GamsMarks::eventFilter(QObject* watched, QEvent* event) {
    if (watched != pane_.viewport() || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    long margins = 0;
    const long count = pane_.SendScintilla(QsciScintillaBase::SCI_GETMARGINS);
    for (long m = 0; m < count; ++m)
        margins += pane_.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, m);
    QString text;
    if (help->pos().x() < margins) {
        // Over any margin, the point at the margins' right edge and the same height gives the line
        // whose reasons are shown.
        const long position = pane_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                                  static_cast<unsigned long>(margins),
                                                  static_cast<long>(help->pos().y()));
        text =
            ReasonsOnLine(pane_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position));
    } else {
        // This call returns -1 when no character lies close to the point, and then no tool tip
        // shows.
        const long position = pane_.SendScintilla(QsciScintillaBase::SCI_CHARPOSITIONFROMPOINTCLOSE,
                                                  static_cast<unsigned long>(help->pos().x()),
                                                  static_cast<long>(help->pos().y()));
        if (position >= 0)
            text = ReasonsAt(position);
    }
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, pane_.viewport());
    return true;
}

} // namespace settree
