// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/gamscheck.h"
#include "model/parallel.h"

namespace settree {

class TTextPane;

// Marks in the text pane what GAMS would reject (see CheckElementTextForGams): an underline on
// the name or the description of the element, a symbol in the margin beside its line, and the
// reasons in a tool tip over either. Warnings and notes look different.
//
// The marks show the check of the pane's text when Check ran; they move with the text as it is
// edited, go when the whole text goes, and the next Check replaces them. A large text is marked a
// slice at a time from the event loop, so marking a million lines never holds the window up; one
// that has just been shown may be checked on a thread of its own (see PrepareBeside), so that
// the window shows it before its check ends.
class GamsMarks : public QObject {
    Q_OBJECT
public:
    // The pane must outlive the marks.
    explicit GamsMarks(TTextPane& pane, QObject* parent = nullptr);
    // Waits for checks still running beside.
    ~GamsMarks() override;

    // Checks the pane's text and marks its problems in place of the marks before. Where the
    // check of the text runs beside (see PrepareBeside), the marks before go at once and the
    // problems are marked, and the summary given, once it is done.
    void Check();

    // The check of a text, made without the pane: it may run on another thread, for instance
    // while the tree is built from the same text.
    class Findings;
    static Findings Find(std::string_view text);
    // Keeps the check of the pane's text as it stands now for the next Check, which then marks
    // it without checking again; any change of the text drops it.
    void Prepare(Findings findings);
    // The same for a check still to be made: text, the pane's text as it stands now, is checked
    // on a thread of its own, and the next Check marks what it finds once it is done. Any change
    // of the text drops it.
    void PrepareBeside(std::string text);
    // Removes every mark.
    void Clear();
    // Waits for a check running beside that Check is to mark, and applies the marks still
    // waiting for their slice at once (for callers that need them all, such as tests).
    void FinishMarking();
    bool MarkingDone() const { return !markWhenFound_ && applied_ == problems_.size(); }

    int Warnings() const { return warnings_; }
    int Notes() const { return static_cast<int>(problems_.size()) - warnings_; }
    // "GAMS: 2 warnings, 1 note"; empty when there is no problem.
    QString Summary() const;

    // Moves the caret to the start of the next mark after the caret, from the top of the text
    // after the last one, and shows it; false when there is none.
    bool GoToNext();

    // The reasons of the marks at a position of the document, one a line; empty when no mark
    // lies there.
    QString ReasonsAt(long position) const;
    // The reasons of the marks on a line of the document; empty when it has none.
    QString ReasonsOnLine(long line) const;

    // Indicators and markers the marks use in the pane.
    static constexpr int kWarningIndicator = 8; // the first indicator Scintilla leaves to us
    static constexpr int kNoteIndicator = 9;
    static constexpr int kWarningMarker = 20;
    static constexpr int kNoteMarker = 21;
    static constexpr int kSymbolMargin = 1;

signals:
    // The summary changed: after a check and when the marks were removed.
    void SummaryChanged(const QString& summary);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // What a mark needs of its problem: the line and bytes as checked, and enough to say why.
    struct Problem {
        size_t line;
        uint32_t at;
        uint32_t size;
        GamsRule rule;
        uint32_t bytes;
        uint32_t spelling; // OtherSpelling: index into Findings::spellings
        size_t firstLine;
    };
    class Findings {
        friend class GamsMarks;
        std::vector<Problem> problems;
        std::vector<std::string> spellings;
        int warnings = 0;
    };

private:
    // A check running on a thread of its own, until its findings are taken on this one.
    struct Beside {
        uint64_t id;      // of the checks started so far, the one this is
        std::string text; // until checked
        std::optional<Findings> findings;
        std::optional<WorkBeside> work; // last: it ends before what it fills goes
    };
    // Marks the findings in place of the marks before.
    void mark(Findings found);
    // The check running beside with that id is done (its thread says so through the event
    // loop, when the check may have been taken or let go already).
    void besideDone(uint64_t id);
    // Takes the findings of the wanted check running beside, waiting for them; rethrows what
    // the check threw.
    Findings takeBeside();
    // The check running beside is no longer of the pane's text: its findings are dropped.
    void dropBeside();
    void removeMarks();
    void applySlice();
    void apply(size_t index);
    // The problem an indicator value stands for (index + 1); -1 for none.
    static long problemOf(long value) { return value - 1; }
    QString reasonsOf(size_t index) const;

    TTextPane& pane_;
    std::vector<Problem> problems_;
    std::vector<std::string> spellings_;
    size_t applied_ = 0;
    int warnings_ = 0;
    std::optional<Findings> prepared_; // of the pane's text as it stands (see Prepare)
    // Checks started beside and not yet joined; the last is wanted when it is of the pane's
    // text as it stands (see PrepareBeside), and Check then waits for it when markWhenFound_.
    std::vector<std::unique_ptr<Beside>> besides_;
    const Beside* wanted_ = nullptr;
    uint64_t besidesStarted_ = 0;
    bool markWhenFound_ = false;
    QTimer slices_;
};

} // namespace settree
