// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/flynode.h"

#include "model/backingbeside.h"
#include "model/prefetch.h"
#include "model/textfile.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace settree {

namespace {

// Destroys a list of subtrees without recursing once per tree level: every node is detached
// from its children before it is destroyed, so no destructor walks down the tree.
// Walks over many nodes ask for the node this many steps ahead (see Prefetch).
constexpr size_t kWalkAhead = 16;

// Moves the entries from first on into a stack and erases their slots. It then pops one node at a
// time, pushes that node's children and clears its child vector before the node is destroyed at
// the end of the pass. children is the member pointer to the child vector. Example: a chain a
// million levels deep is torn down with at most one entry waiting on the stack.
void destroyFlat(std::vector<std::unique_ptr<TFlyNode>>& list, size_t first,
                 std::vector<std::unique_ptr<TFlyNode>> TTreeCollection::*children) {
    std::vector<std::unique_ptr<TFlyNode>> pending;
    // Only the list's tail is reserved; the stack grows past this as grandchildren are pushed.
    pending.reserve(list.size() - first);
    for (size_t i = first; i < list.size(); ++i)
        pending.push_back(std::move(list[i]));
    // The moved-from slots hold null pointers; erasing them leaves the owner's list without nulls
    // while the nodes are destroyed.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(first), list.end());
    while (!pending.empty()) {
        std::unique_ptr<TFlyNode> node = std::move(pending.back());
        pending.pop_back();
        // Only when more than kWalkAhead nodes wait: the entry that far below the top is popped
        // that many passes later if no children are pushed meanwhile, so its memory can load while
        // the nodes above it are handled.
        if (pending.size() > kWalkAhead)
            Prefetch(pending[pending.size() - kWalkAhead].get());
        auto& grand = (*node).*children;
        for (auto& child : grand)
            pending.push_back(std::move(child));
        // Empties the vector of moved-from nulls, so when node is destroyed at the end of this
        // pass its destructor finds no children to destroy.
        grand.clear();
    }
}

// Equal-sized blocks for the nodes of every tree, cut from slabs and reused through a free list.
// Each slab is twice the one before, up to a few megabytes: a small tree takes little, and the
// slabs of a million nodes are large enough to be backed with large pages. A slab's blocks are
// handed out in order and touched only when used. Nodes are only ever made and destroyed on the
// thread that owns the trees; a sanitizer build uses the ordinary heap so that every misuse of
// a node is still caught.
class NodePool {
public:
    // Only requests of exactly one node's size are pooled; other sizes go to the global heap.
    // Sources are tried in this order: the free list, the rest of the current slab, the slab set
    // aside by readyFor, then a new slab.
    void* allocate(size_t size) {
        if (size != kBlock)
            return ::operator new(size);
        // The block released last is handed out first.
        if (Block* block = free_) {
            free_ = block->next;
            --freeCount_;
            return block;
        }
        // The set-aside slab is taken only once the current slab is used up; its pages may still
        // be made ready on ReadiedBlock's thread, which Take leaves running.
        if (left_ == 0 && ready_.Count() > 0) {
            left_ = ready_.Count();
            slabs_.push_back(ready_.Take());
            cursor_ = slabs_.back().get();
        }
        // A new slab of nextSlab_ blocks: 2048, then 4096, 8192 and so on until kLargestSlab,
        // where it stays. backing_.Start first waits for the thread of the slab before, since
        // BackingBeside::Start calls Stop.
        if (left_ == 0) {
            slabs_.push_back(std::make_unique_for_overwrite<Block[]>(nextSlab_));
            cursor_ = slabs_.back().get();
            left_ = nextSlab_;
            backing_.Start(cursor_, left_ * sizeof(Block));
            nextSlab_ = std::min(nextSlab_ * 2, kLargestSlab);
        }
        // cursor_ is the next unused block of the current slab and left_ counts those remaining.
        // Blocks go out front to back, in the same order as the thread readies the pages.
        --left_;
        return cursor_++;
    }
    // The size must be the one given to allocate, so that the same kBlock test sends the block
    // back where it came from. Pooled blocks are kept on the free list for reuse rather than given
    // back to the heap.
    void release(void* pointer, size_t size) noexcept {
        if (size != kBlock) {
            ::operator delete(pointer);
            return;
        }
        auto* block = static_cast<Block*>(pointer);
        // The link overwrites the first bytes of the freed node; the union lets a block be either
        // node storage or a free-list entry.
        block->next = free_;
        free_ = block;
        ++freeCount_;
    }
    // Sets aside one slab for count more nodes than the pool has blocks for, and makes its
    // pages ready on a thread of its own meanwhile. Less than a large slab is not worth it.
    void readyFor(size_t count) {
        // have counts the blocks the pool can hand out without a new slab. Example: with 1000
        // free, 500 left and count 2,000,000, a slab of 1,998,500 blocks is set aside; with count
        // 1,500 nothing is.
        const size_t have = freeCount_ + left_;
        if (count <= have || count - have < kLargestSlab)
            return;
        ready_.Start(count - have);
    }
    // Gives the system back the pages set aside by readyFor and not handed out yet.
    void giveBackSpare() {
        // Waits for the readying thread and frees the set-aside slab if allocate never took it. If
        // allocate did take it, its unused blocks are the ones cursor_ and left_ describe.
        ready_.Drop();
        // Only a remainder of at least one large slab is given back. The blocks stay counted in
        // cursor_ and left_, so later allocations still hand them out.
        if (left_ >= kLargestSlab)
            GiveBackWholePages(cursor_, left_ * sizeof(Block));
    }

private:
    // Every TFlyNode allocation asks for this size, which is how pooled requests are told apart
    // from others.
    static constexpr size_t kBlock = sizeof(TFlyNode);
    // A free block uses only the link and a used one holds a node, hence the node's alignment. A
    // Block is at least as large as both a TFlyNode and a pointer.
    union Block {
        Block* next;
        alignas(TFlyNode) unsigned char bytes[kBlock];
    };
    // The largest slab, in blocks: 8 MiB divided by the block size. Example: 131072 blocks if a
    // block were 64 bytes.
    static constexpr size_t kLargestSlab = (size_t{8} << 20) / sizeof(Block);
    Block* free_ = nullptr;
    size_t freeCount_ = 0; // blocks in the free list
    Block* cursor_ = nullptr;
    size_t left_ = 0;
    // The size of the first slab in blocks; it doubles after each new slab up to kLargestSlab.
    size_t nextSlab_ = 2048;
    std::vector<std::unique_ptr<Block[]>> slabs_;
    BackingBeside backing_;     // of the newest slab, while its first blocks are handed out
    ReadiedBlock<Block> ready_; // the slab of readyFor, until nodes are taken from it
};

#if defined(__SANITIZE_ADDRESS__)
// GCC marks an address sanitizer build with this macro; Clang is detected through the feature test
// below.
constexpr bool kPooledNodes = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooledNodes = false;
#else
constexpr bool kPooledNodes = true;
#endif
#else
constexpr bool kPooledNodes = true;
#endif

NodePool& nodePool() {
    // A function-local static, so the pool is made on the first pooled allocation and its
    // initialization is thread-safe under C++11.
    static NodePool* pool = new NodePool; // lives to the end of the program, as nodes may
    return *pool;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ShortText

namespace {
// A long ShortText keeps these two fields in its inline bytes: the heap pointer, then the 32-bit
// length.
struct HeapText {
    char* data;
    uint32_t size;
};
// memcpy reads the fields because bytes_ is a char array without the alignment a pointer needs.
HeapText heapText(const char* bytes) {
    HeapText h{};
    std::memcpy(&h.data, bytes, sizeof h.data);
    std::memcpy(&h.size, bytes + sizeof h.data, sizeof h.size);
    return h;
}
} // namespace

// size_ doubles as a tag: kOnHeap marks the heap form, and any other value is the inline length.
std::string_view ShortText::view() const {
    if (size_ == kOnHeap) {
        const HeapText h = heapText(bytes_);
        return {h.data, h.size};
    }
    return {bytes_, size_};
}

// Frees the heap copy, if there is one, and leaves an empty inline text; the bytes themselves are
// not cleared.
void ShortText::release() {
    if (size_ == kOnHeap)
        delete[] heapText(bytes_).data;
    size_ = 0;
}

// Texts that fit go into the inline bytes and longer ones into a new heap array. Both paths copy
// text before releasing the old contents, so assigning a view of this object's own text works.
void ShortText::assign(std::string_view text) {
    if (text.size() > UINT32_MAX)
        throw std::length_error("text too long");
    if (text.size() <= sizeof bytes_) {
        char local[sizeof bytes_];
        if (!text.empty())
            std::memcpy(local, text.data(), text.size()); // text may lie in this object
        release();
        if (!text.empty())
            std::memcpy(bytes_, local, text.size());
        size_ = static_cast<unsigned char>(text.size());
        return;
    }
    // The new array is filled before release, so if new throws, the old text is left as it was.
    char* data = new char[text.size()];
    std::memcpy(data, text.data(), text.size());
    release();
    const auto size = static_cast<uint32_t>(text.size());
    std::memcpy(bytes_, &data, sizeof data);
    std::memcpy(bytes_ + sizeof data, &size, sizeof size);
    size_ = kOnHeap;
}

// ---------------------------------------------------------------------------------------------
// TTreeCollection

TTreeCollection::~TTreeCollection() {
    // Flat destruction, so a very deep subtree cannot exhaust the machine stack. For a node
    // destroyed by destroyFlat the list is already empty here.
    destroyFlat(children_, 0, &TTreeCollection::children_);
    delete[] text_; // a node has given its block back to its tree already
}

// An index out of range, negative ones included, gives null rather than throwing.
TFlyNode* TTreeCollection::Child(int i) const {
    if (i < 0 || i >= Count())
        return nullptr;
    return children_[static_cast<size_t>(i)].get();
}

// A linear search by identity; -1 when node is not a direct child.
int TTreeCollection::IndexOfChild(const TFlyNode* node) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == node)
            return static_cast<int>(i);
    return -1;
}

// rotate moves the one element and shifts those in between by one place. Example: with A B C D,
// moveChild(0,2) gives B C A D and moveChild(3,1) gives A D B C. It returns false when nothing
// moves, so callers send no event.
bool TTreeCollection::moveChild(int from, int to) {
    const int n = Count();
    if (from == to || from < 0 || from >= n || to < 0 || to >= n)
        return false;
    auto first = children_.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    return true;
}

// The new storage is filled before the old is released, so text may view the old caption. The old
// caption goes back to the arena when one is given and to delete[] otherwise, so every call on one
// object must make the same choice. Empty text leaves text_ null.
void TTreeCollection::assignText(std::string_view text, TextArena* arena) {
    if (text.size() > UINT32_MAX)
        throw std::length_error("text too long");
    char* data = nullptr;
    if (!text.empty()) {
        data = arena ? arena->allocate(text.size()) : new char[text.size()];
        std::memcpy(data, text.data(), text.size()); // text may be this very caption
    }
    if (arena)
        arena->release(text_, textSize_);
    else
        delete[] text_;
    text_ = data;
    textSize_ = static_cast<uint32_t>(text.size());
}

// ---------------------------------------------------------------------------------------------
// TFlyNode

TFlyNode::TFlyNode(TFlyNodes* tree, TFlyNode* parent, std::string_view text, int32_t data)
    : tree_(tree), parent_(parent) {
    // The caption goes into the tree's arena; the destructor releases it there too.
    assignText(text, &tree_->texts_);
    data_ = data;
}

// Only a real move reaches structureChanged; moves out of range or to the same place send no
// event.
void TFlyNode::MoveChild(int from, int to) {
    if (moveChild(from, to))
        tree_->structureChanged();
}

void TFlyNodes::MoveChild(int from, int to) {
    if (moveChild(from, to))
        structureChanged();
}

// Entries in the side tables are keyed by node address and are erased here, so a later node at the
// same pooled address cannot inherit pictures or cells. The flags spare a lookup for nodes that
// have no entry.
TFlyNode::~TFlyNode() {
    if (hasPictures_)
        tree_->pictures_.erase(this);
    if (generalCells_)
        tree_->cells_.erase(this);
    tree_->texts_.release(text_, textSize_);
    text_ = nullptr;
}

// new and delete choose by the same constant, so a block always goes back to where it came from;
// the sized delete passes the size that allocate compared with kBlock.
void* TFlyNode::operator new(size_t size) {
    return kPooledNodes ? nodePool().allocate(size) : ::operator new(size);
}

void TFlyNode::operator delete(void* block, size_t size) noexcept {
    if (kPooledNodes)
        nodePool().release(block, size);
    else
        ::operator delete(block);
}

// Roots belong to the tree itself, which is also a TTreeCollection.
TTreeCollection& TFlyNode::Owner() const {
    if (parent_)
        return *parent_;
    return *tree_;
}

// Roots are level 0; the cost grows with the node's depth.
int TFlyNode::Level() const {
    int level = 0;
    for (const TFlyNode* p = parent_; p; p = p->parent_)
        ++level;
    return level;
}

// Includes the node itself, so HasAsParent(this) is true; callers that want strict descendants
// also test selected != this.
bool TFlyNode::HasAsParent(const TFlyNode* ancestor) const {
    for (const TFlyNode* p = this; p; p = p->parent_)
        if (p == ancestor)
            return true;
    return false;
}

// Every edit of the caption, cells or pictures ends here. The row list is not touched, since the
// same nodes stay visible.
void TFlyNode::changed() {
    cachedRowHeight_ = -1;
    tree_->notify([this](TreeObserver& o) { o.nodeChanged(this); });
}

void TFlyNode::SetText(std::string_view text) {
    assignText(text, &tree_->texts_);
    changed();
}

// Cells have two forms. The compact form keeps only column 1, in weight_, with cellCount_ 0 or 2;
// the general form keeps a vector in the tree's cells_ map. In the compact form column 0 reads
// empty, not as the caption.
std::string_view TFlyNode::Cells(int col) const {
    if (col < 0)
        return {};
    if (generalCells_) {
        const std::vector<std::string>& cells = tree_->cells_.at(this);
        return static_cast<size_t>(col) < cells.size() ? cells[static_cast<size_t>(col)]
                                                       : std::string_view();
    }
    return col == 1 && cellCount_ >= 2 ? weight_.view() : std::string_view();
}

int TFlyNode::CellCount() const {
    // at() needs the map entry, which exists whenever generalCells_ is set.
    return generalCells_ ? static_cast<int>(tree_->cells_.at(this).size()) : cellCount_;
}

// Converts the compact form to the general one once. Column 1 is copied out of weight_ into a
// vector of cellCount_ entries, and weight_ is emptied. Example: cellCount_ 2 with weight "w"
// gives {"", "w"}. Later calls only return the map entry.
std::vector<std::string>& TFlyNode::generalCells() {
    if (!generalCells_) {
        std::vector<std::string> cells(cellCount_);
        if (cellCount_ >= 2)
            cells[1] = std::string(weight_.view());
        tree_->cells_[this] = std::move(cells);
        weight_.assign({});
        cellCount_ = 0;
        generalCells_ = true;
    }
    return tree_->cells_.at(this);
}

void TFlyNode::SetCells(int col, std::string_view text) {
    if (col < 0)
        return;
    const auto index = static_cast<size_t>(col);
    // Column 1 stays compact until any other column is set; that switches the node to the general
    // form for good.
    if (index == 1 && !generalCells_) {
        weight_.assign(text);
        cellCount_ = 2;
    } else {
        std::vector<std::string>& cells = generalCells();
        if (cells.size() <= index)
            cells.resize(index + 1);
        cells[index] = std::string(text);
        // Column 0 mirrors the caption, which is copied from the vector's string into the arena.
        if (index == 0)
            assignText(cells[0], &tree_->texts_);
    }
    changed();
}

// Each column is followed by CR LF, the last one too.
std::string TFlyNode::CellsText() const {
    std::string text;
    for (int col = 0; col < CellCount(); ++col)
        text.append(Cells(col)).append("\r\n");
    return text;
}

// SplitLines' result becomes the whole cell vector, however many lines it has.
void TFlyNode::SetCellsText(std::string_view text) {
    std::vector<std::string> lines = SplitLines(text);
    generalCells() = std::move(lines);
    changed();
}

// A node never given a non-zero index has no entry in pictures_ and reads 0.
int32_t TFlyNode::ImageIndex() const {
    if (!hasPictures_)
        return 0;
    return tree_->pictures_.at(this).first;
}

int32_t TFlyNode::SelectedIndex() const {
    if (!hasPictures_)
        return 0;
    return tree_->pictures_.at(this).second;
}

// Setting 0 on a node without an entry creates none, so pictures_ holds only nodes that use
// pictures. Once made, an entry stays even when both indices go back to 0.
void TFlyNode::SetImageIndex(int32_t index) {
    if (index != 0 || hasPictures_) {
        tree_->pictures_[this].first = index;
        hasPictures_ = true;
    }
    changed();
}

void TFlyNode::SetSelectedIndex(int32_t index) {
    if (index != 0 || hasPictures_) {
        tree_->pictures_[this].second = index;
        hasPictures_ = true;
    }
    changed();
}

// Every ancestor is opened first so the node becomes visible; a leaf is never marked expanded. One
// rowsChanged covers all the changes.
void TFlyNode::Expand(bool recursive) {
    bool changedRows = expandAncestors();
    if (!children_.empty() && !expanded_) {
        expanded_ = true;
        changedRows = true;
    }
    if (recursive && setDescendantsExpanded(true))
        changedRows = true;
    if (changedRows)
        tree_->rowsChanged();
}

// A leaf returns at once. A selection inside the closing subtree moves to this node, since it
// would no longer be visible.
void TFlyNode::Collapse(bool recursive) {
    if (children_.empty())
        return;
    bool changedRows = expanded_;
    expanded_ = false;
    TFlyNode* selected = tree_->selected_;
    if (selected && selected != this && selected->HasAsParent(this))
        tree_->setSelectedQuietly(this);
    if (recursive && setDescendantsExpanded(false))
        changedRows = true;
    if (changedRows)
        tree_->rowsChanged();
}

// Returns whether any ancestor changed, so the caller sends a single rowsChanged.
bool TFlyNode::expandAncestors() {
    // Outermost first, so that each expanded ancestor is visible when it opens.
    std::vector<TFlyNode*> ancestors;
    for (TFlyNode* p = parent_; p; p = p->parent_)
        ancestors.push_back(p);
    bool changed = false;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        if (!(*it)->expanded_) {
            (*it)->expanded_ = true;
            changed = true;
        }
    }
    return changed;
}

// Depth-first over every descendant with an explicit stack; leaves are skipped without touching
// their flag. Returns whether any flag changed.
bool TFlyNode::setDescendantsExpanded(bool expanded) {
    // Only a node with children is ever expanded.
    bool changed = false;
    std::vector<TFlyNode*> pending;
    for (auto& child : children_)
        pending.push_back(child.get());
    while (!pending.empty()) {
        TFlyNode* node = pending.back();
        pending.pop_back();
        if (pending.size() > kWalkAhead)
            Prefetch(pending[pending.size() - kWalkAhead]);
        if (node->children_.empty())
            continue;
        if (node->expanded_ != expanded) {
            node->expanded_ = expanded;
            changed = true;
        }
        for (auto& child : node->children_)
            pending.push_back(child.get());
    }
    return changed;
}

void TFlyNodes::moveSelectionOutOf(TFlyNode* node) {
    // The selection leaves the subtree: next sibling, else the row above, else none.
    if (!selected_ || !selected_->HasAsParent(node))
        return;
    TFlyNode* next = nullptr;
    // Inside an update bracket next stays null, so the selection is cleared.
    if (!Updating()) {
        TTreeCollection& owner = node->Owner();
        const int index = owner.IndexOfChild(node);
        if (index + 1 < owner.Count()) {
            next = owner.Child(index + 1);
        } else if (index > 0) {
            next = owner.Child(index - 1);
            while (next->expanded_ && !next->children_.empty())
                next = next->children_.back().get();
        } else {
            // First and only child: the parent becomes selected, or nothing for a lone root.
            next = node->parent_;
        }
    }
    setSelectedQuietly(next);
}

// Removes this node from its owner's list and returns ownership of it. A parent left without
// children is marked collapsed, since only nodes with children are ever expanded.
std::unique_ptr<TFlyNode> TFlyNode::takeOut() {
    TTreeCollection& owner = Owner();
    const int index = owner.IndexOfChild(this);
    std::unique_ptr<TFlyNode> self = std::move(owner.children_[static_cast<size_t>(index)]);
    owner.children_.erase(owner.children_.begin() + index);
    if (parent_ && parent_->children_.empty())
        parent_->expanded_ = false;
    parent_ = nullptr;
    return self;
}

// deleting_ turns away a second call, such as an OnDeletion handler deleting the node again. First
// the selection moves out, then the descendants get events and are destroyed, then this node gets
// its own event and is removed. After the reset this node is freed, so only the local tree
// reference is used.
void TFlyNode::Delete() {
    if (deleting_)
        return;
    TFlyNodes& tree = *tree_;
    tree.moveSelectionOutOf(this);
    deleting_ = true;
    tree.destroySubtrees(*this, 0);
    tree.notifyDeleting(this);
    takeOut().reset(); // this node is gone from here on
    tree.structureChanged();
}

// Like Delete, but nothing is destroyed. Observers get nodeDeleting for the whole subtree,
// OnDeletion is not called, and the caller takes the subtree, whose nodes still point at this
// tree.
std::unique_ptr<TFlyNode> TFlyNode::Detach() {
    TFlyNodes& tree = *tree_;
    tree.moveSelectionOutOf(this);
    tree.notifySubtreeDeleting(this, false);
    std::unique_ptr<TFlyNode> self = takeOut();
    tree.structureChanged();
    return self;
}

void TFlyNode::DeleteChildren() {
    if (children_.empty())
        return;
    TFlyNodes& tree = *tree_;
    TFlyNode* selected = tree.selected_;
    // A selection inside the subtree moves to this node, or to nothing during an update; the node
    // is marked collapsed, as it has no children left.
    const bool selectionInside = selected && selected != this && selected->HasAsParent(this);
    if (selectionInside)
        tree.setSelectedQuietly(tree.Updating() ? nullptr : this);
    tree.destroySubtrees(*this, 0);
    expanded_ = false;
    tree.structureChanged();
}

void TFlyNode::AlphaSort() {
    tree_->sortSubtree(*this);
    tree_->rowsChanged();
}

void TFlyNode::BeginUpdate() {
    tree_->BeginUpdate();
}
void TFlyNode::EndUpdate() {
    tree_->EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TFlyNodes

TFlyNodes::~TFlyNodes() {
    // The tree is going away with its view: nodes are destroyed without deletion events, here
    // while the picture table still exists.
    destroying_ = true;
    // The selection and observers are dropped before any node goes. Nodes are destroyed in this
    // body, so their destructors can still erase entries from pictures_, cells_ and texts_.
    selected_ = nullptr;
    observers_.clear();
    destroyFlat(children_, 0, &TTreeCollection::children_);
}

// Unlike Child, a negative index throws; an index that is too large still gives null.
TFlyNode* TFlyNodes::Root(int i) const {
    if (i < 0)
        throw ERapidTreeError("Invalid index");
    return Child(i);
}

TFlyNode* TFlyNodes::AddChild(TFlyNode* parent, std::string_view text) {
    return AddChildObject(parent, text, 0);
}

TFlyNode* TFlyNodes::AddChildObject(TFlyNode* parent, std::string_view text, int32_t data) {
    // The node is made with its parent already set and is appended last.
    std::unique_ptr<TFlyNode> node(new TFlyNode(this, parent, text, data));
    TFlyNode* added = node.get();
    (parent ? parent->children_ : children_).push_back(std::move(node));
    ++structureVersion_;
    // The row list changes only when the new node is visible: a root, or a child of a visible,
    // expanded node. Rows already out of date are not recomputed here, so that many additions
    // outside a bracket stay linear.
    if (rowsValid_ && (!parent || (parent->expanded_ && RowOf(parent) >= 0)))
        rowsValid_ = false;
    // Outside an update bracket, the first root becomes selected if nothing is.
    if (!Updating()) {
        applyFirstRowRule();
        notify([](TreeObserver& o) { o.rowsChanged(); });
    }
    return added;
}

// A size hint before a large load: the node count goes to the pool, and only when nodes are
// pooled; the caption bytes go to the arena.
void TFlyNodes::ReadyFor(size_t nodes, size_t captionBytes) {
    if (kPooledNodes)
        nodePool().readyFor(nodes);
    texts_.ReadyFor(captionBytes);
}

// Returns what ReadyFor set aside and the load left unused.
void TFlyNodes::GiveBackSpare() {
    if (kPooledNodes)
        nodePool().giveBackSpare();
    texts_.GiveBackSpare();
}

// Brackets nest: only the EndUpdate that brings the count back to zero rebuilds state and
// notifies.
void TFlyNodes::BeginUpdate() {
    ++updateCount_;
}

void TFlyNodes::EndUpdate() {
    // An extra EndUpdate at zero does not decrement but still marks the rows stale and notifies.
    if (updateCount_ > 0)
        --updateCount_;
    if (updateCount_ == 0) {
        rowsValid_ = false;
        applyFirstRowRule();
        notify([](TreeObserver& o) { o.rowsChanged(); });
    }
}

void TFlyNodes::Clear() {
    // The first observer that asks to keep the cleared tree gets every root and the old selection,
    // and nothing is destroyed here. With no such observer every node gets its deletion events and
    // is destroyed.
    for (TreeObserver* observer : observers_) {
        if (!observer->keepClearedTree())
            continue;
        TFlyNode* selected = selected_;
        setSelectedQuietly(nullptr);
        std::vector<std::unique_ptr<TFlyNode>> roots = DetachChildren(nullptr);
        observer->treeCleared(std::move(roots), selected);
        return;
    }
    setSelectedQuietly(nullptr);
    destroySubtrees(*this, 0);
    structureChanged();
}

// Hands the whole child list to the caller, with a null parent meaning the roots. Observers get
// nodeDeleting for every detached node; OnDeletion is not called.
std::vector<std::unique_ptr<TFlyNode>> TFlyNodes::DetachChildren(TFlyNode* parent) {
    TTreeCollection& owner = parent ? static_cast<TTreeCollection&>(*parent) : *this;
    std::vector<std::unique_ptr<TFlyNode>> children;
    if (owner.children_.empty())
        return children;
    // A selection inside the detached part moves to parent (nothing for roots), or to nothing
    // during an update. A selected parent keeps its selection.
    if (selected_ && selected_ != parent && (!parent || selected_->HasAsParent(parent)))
        setSelectedQuietly(Updating() ? nullptr : parent);
    for (auto& child : owner.children_)
        notifySubtreeDeleting(child.get(), false);
    // swap empties the owner's list in one step.
    children.swap(owner.children_);
    for (auto& child : children)
        child->parent_ = nullptr;
    if (parent)
        parent->expanded_ = false;
    structureChanged();
    return children;
}

// Appends the nodes at the end, in their order. Each node's tree_ is left as it is.
void TFlyNodes::AttachChildren(TFlyNode* parent, std::vector<std::unique_ptr<TFlyNode>> children) {
    if (children.empty())
        return;
    auto& list = parent ? parent->children_ : children_;
    list.reserve(list.size() + children.size());
    for (auto& child : children) {
        child->parent_ = parent;
        list.push_back(std::move(child));
    }
    structureChanged();
}

void TFlyNodes::SetExpandedStates(const std::vector<TFlyNode*>& nodes,
                                  const std::vector<bool>& states) {
    bool changed = false;
    // The two vectors are paired by position, and entries beyond the shorter one are ignored. A
    // leaf always ends collapsed, whatever its state says.
    for (size_t i = 0; i < nodes.size() && i < states.size(); ++i) {
        TFlyNode* node = nodes[i];
        const bool state = states[i] && !node->children_.empty();
        if (node->expanded_ != state) {
            node->expanded_ = state;
            changed = true;
        }
    }
    if (changed)
        rowsChanged();
}

// Given a node, only that node's subtree is sorted; given null, every level is sorted inside a
// bracket. sorted collects each sibling list whose order changed, for use by RestoreOrder.
void TFlyNodes::AlphaSortNoting(TFlyNode* node, std::vector<SortedSiblings>& sorted) {
    if (node) {
        sortSubtree(*node, &sorted);
        rowsChanged();
        return;
    }
    BeginUpdate();
    sortSubtree(*this, &sorted);
    EndUpdate();
}

// previous[i] is the place, before the sort, of the node now at i, so putting it back there undoes
// the sort. Example: previous {2,0,1} with X Y Z gives Y Z X. A list whose length has changed
// since is left alone.
void TFlyNodes::RestoreOrder(const SortedSiblings& sorted) {
    auto& list = sorted.owner->children_;
    if (sorted.previous.size() != list.size())
        return;
    std::vector<std::unique_ptr<TFlyNode>> restored(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        restored[sorted.previous[i]] = std::move(list[i]);
    list.swap(restored);
    ++structureVersion_;
    rowsChanged();
}

void TFlyNodes::AlphaSort() {
    // Ignored inside an update bracket.
    if (Updating())
        return;
    BeginUpdate();
    sortSubtree(*this);
    EndUpdate();
}

void TFlyNodes::SetSelected(TFlyNode* node) {
    // Opening the ancestors makes the node visible before it is selected. Selecting the node
    // already selected sends no selection event.
    if (node && node->expandAncestors())
        rowsChanged();
    setSelectedQuietly(node);
}

void TFlyNodes::setSelectedQuietly(TFlyNode* node) {
    if (selected_ == node)
        return;
    selected_ = node;
    notify([](TreeObserver& o) { o.selectionChanged(); });
}

void TFlyNodes::SetSortType(TSortType type) {
    if (type == sortType_)
        return;
    sortType_ = type;
    // A text sort, or a data sort when a compare handler is set, sorts at once; any other type
    // only stores the setting.
    if (type == TSortType::stText || type == TSortType::stBoth ||
        (type == TSortType::stData && OnCompare))
        AlphaSort();
}

void TFlyNodes::FullExpand() {
    // Inside an update bracket each root's subtree is opened node by node, and EndUpdate sends the
    // event.
    if (Updating()) {
        for (auto& root : children_)
            root->Expand(true);
        return;
    }
    // Every node opens, so the walk that opens them meets the nodes in row order: it makes the
    // row list on the way instead of a second walk over a large tree doing it afterwards.
    buildRows(true);
    applyFirstRowRule();
    notify([](TreeObserver& o) { o.rowsChanged(); });
}

void TFlyNodes::FullCollapse() {
    BeginUpdate();
    for (auto& root : children_)
        root->Collapse(true);
    EndUpdate();
}

const std::vector<TFlyNode*>& TFlyNodes::Rows() const {
    // Rows are built lazily: changes only mark them stale, and the first reader rebuilds them.
    // Being const, this can change only members declared mutable.
    if (!rowsValid_)
        buildRows(false);
    return rows_;
}

// Depth-first in display order with a stack; roots and children are pushed in reverse so that the
// first is popped first. Each node records its index in row_, so RowOf needs no search.
void TFlyNodes::buildRows(bool openAll) const {
    rows_.clear();
    std::vector<TFlyNode*> pending;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        TFlyNode* node = pending.back();
        pending.pop_back();
        // The nodes a few places down the stack come next, unless this one opens children.
        if (pending.size() > kWalkAhead)
            Prefetch(pending[pending.size() - kWalkAhead]);
        if (openAll && !node->children_.empty())
            node->expanded_ = true; // only a node with children is ever expanded
        // Example: root A, expanded with children A1 and A2, then root B, gives rows A=0, A1=1,
        // A2=2, B=3.
        node->row_ = static_cast<int32_t>(rows_.size());
        rows_.push_back(node);
        if (node->expanded_) {
            for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it)
                pending.push_back(it->get());
            // The first child is popped next, so its memory is asked for now.
            if (!node->children_.empty())
                Prefetch(node->children_.front().get());
        }
    }
    rowsValid_ = true;
}

TFlyNode* TFlyNodes::NodeAtRow(int row) const {
    const auto& rows = Rows();
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return nullptr;
    return rows[static_cast<size_t>(row)];
}

// row_ may be stale for a hidden node. It is trusted only if rows holds this very node at that
// index; otherwise the result is -1.
int TFlyNodes::RowOf(const TFlyNode* node) const {
    if (!node)
        return -1;
    const auto& rows = Rows();
    const int32_t row = node->row_;
    if (row >= 0 && static_cast<size_t>(row) < rows.size() &&
        rows[static_cast<size_t>(row)] == node)
        return row;
    return -1;
}

std::string_view TFlyNodes::Cells(int col, int row) const {
    const TFlyNode* node = NodeAtRow(row);
    return node ? node->Cells(col) : std::string_view();
}

void TFlyNodes::SetCells(int col, int row, std::string_view text) {
    if (TFlyNode* node = NodeAtRow(row))
        node->SetCells(col, text);
}

// Counts every node, expanded or not, with an explicit stack; the cost grows with the size of the
// tree.
int64_t TFlyNodes::NodeCount() const {
    int64_t count = 0;
    std::vector<const TFlyNode*> pending;
    for (auto& root : children_)
        pending.push_back(root.get());
    while (!pending.empty()) {
        const TFlyNode* node = pending.back();
        pending.pop_back();
        ++count;
        for (auto& child : node->children_)
            pending.push_back(child.get());
    }
    return count;
}

int TFlyNodes::compareNodes(TFlyNode* a, TFlyNode* b) const {
    // Data or both: OnCompare when set, else a locale-aware compare of the captions, copied into
    // strings so that each ends in a null byte.
    if (sortType_ == TSortType::stData || sortType_ == TSortType::stBoth) {
        if (OnCompare)
            return OnCompare(a, b);
        return std::strcoll(std::string(a->Text()).c_str(), std::string(b->Text()).c_str());
    }
    // Unsigned bytes, shorter prefix first.
    return a->Text().compare(b->Text());
}

void TFlyNodes::sortSiblings(std::vector<std::unique_ptr<TFlyNode>>& list) const {
    if (list.size() < 2)
        return;
    // The partition sort of the tree: pivot in the middle, not stable. The left part is
    // sorted before the right one; both are independent, so pending ranges wait on a stack
    // instead of the machine stack.
    std::vector<std::pair<int, int>> ranges{{0, static_cast<int>(list.size()) - 1}};
    auto at = [&list](int i) { return list[static_cast<size_t>(i)].get(); };
    while (!ranges.empty()) {
        auto [left, right] = ranges.back();
        ranges.pop_back();
        // Example: captions C A B. The pivot A swaps with C to give A C B, and the range narrows
        // to 1..2. There the pivot C swaps with B to give A B C.
        int i = 0;
        do {
            i = left;
            int j = right;
            TFlyNode* pivot = at((left + right) / 2);
            do {
                // The i < right and j > left tests keep each scan inside the range.
                while (compareNodes(at(i), pivot) < 0 && i < right)
                    ++i;
                while (compareNodes(at(j), pivot) > 0 && j > left)
                    --j;
                if (i <= j) {
                    std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            // The part from left to j waits on the stack while this loop goes on with the part
            // from i to right, until that part has fewer than two elements.
            if (left < j)
                ranges.emplace_back(left, j);
            left = i;
        } while (i < right);
    }
}

// Sorts each sibling list under top, walking down only into nodes with children; structureVersion_
// rises once per call. With noted, lists of two or more record their old places, and a list the
// sort left in order records nothing.
void TFlyNodes::sortSubtree(TTreeCollection& top, std::vector<SortedSiblings>* noted) {
    ++structureVersion_;
    std::vector<TTreeCollection*> pending{&top};
    while (!pending.empty()) {
        TTreeCollection* collection = pending.back();
        pending.pop_back();
        auto& list = collection->children_;
        if (noted && list.size() > 1) {
            // Each node's place before the sort, kept in its row field for the moment; the
            // rows are made again after a sort in any case.
            for (size_t i = 0; i < list.size(); ++i)
                list[i]->row_ = static_cast<int32_t>(i);
            sortSiblings(list);
            bool moved = false;
            for (size_t i = 0; i < list.size() && !moved; ++i)
                moved = list[i]->row_ != static_cast<int32_t>(i);
            if (moved) {
                SortedSiblings order{collection, std::vector<uint32_t>(list.size())};
                for (size_t i = 0; i < list.size(); ++i)
                    order.previous[i] = static_cast<uint32_t>(list[i]->row_);
                noted->push_back(std::move(order));
            }
            rowsValid_ = false;
        } else {
            sortSiblings(list);
        }
        for (auto it = collection->children_.rbegin(); it != collection->children_.rend(); ++it)
            if (!(*it)->children_.empty())
                pending.push_back(it->get());
    }
}

// The OnDeletion handler is called first, then each observer.
void TFlyNodes::notifyDeleting(TFlyNode* node) {
    if (OnDeletion)
        OnDeletion(node);
    notify([node](TreeObserver& o) { o.nodeDeleting(node); });
}

// Post-order with explicit frames: each node is reported after all of its descendants, the top
// last. With deleting, each node is marked deleting_ when it is reached, before its own events and
// those of its descendants.
void TFlyNodes::notifySubtreeDeleting(TFlyNode* top, bool deleting) {
    // Nobody to tell: a large subtree goes without a walk over it.
    if (observers_.empty() && !(deleting && OnDeletion))
        return;
    struct Frame {
        TFlyNode* node;
        size_t next;
    };
    std::vector<Frame> frames{{top, 0}};
    if (deleting)
        top->deleting_ = true;
    while (!frames.empty()) {
        // frame refers into frames; it is used only before push_back, which may reallocate.
        Frame& frame = frames.back();
        if (frame.next < frame.node->children_.size()) {
            TFlyNode* child = frame.node->children_[frame.next++].get();
            if (deleting)
                child->deleting_ = true;
            frames.push_back({child, 0});
        } else {
            TFlyNode* done = frame.node;
            frames.pop_back();
            if (deleting)
                notifyDeleting(done);
            else
                notify([done](TreeObserver& o) { o.nodeDeleting(done); });
        }
    }
}

// Events go out for every subtree first, then all of them are destroyed; children before first are
// untouched.
void TFlyNodes::destroySubtrees(TTreeCollection& owner, size_t first) {
    // Deletion events for each node, children first to last before their parent.
    for (size_t i = first; i < owner.children_.size(); ++i)
        notifySubtreeDeleting(owner.children_[i].get(), true);
    destroyFlat(owner.children_, first, &TTreeCollection::children_);
}

void TFlyNodes::AddObserver(TreeObserver* observer) {
    // Null and repeated observers are ignored, so each observer is told once per event.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TFlyNodes::RemoveObserver(TreeObserver* observer) {
    // Removing an observer that is not present does nothing.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void TFlyNodes::Attach(std::unique_ptr<TFlyNode> node, TFlyNode* parent, int index) {
    if (!node)
        return;
    node->parent_ = parent;
    auto& list = parent ? parent->children_ : children_;
    // A negative index inserts at the front and too large an index at the end. Example: in a list
    // of 3, index 7 inserts at 3.
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    structureChanged();
}

void TFlyNodes::SwapRoots(int a, int b) {
    // Indices out of range or equal to each other do nothing and send no event.
    if (a == b || a < 0 || b < 0 || a >= Count() || b >= Count())
        return;
    std::swap(children_[static_cast<size_t>(a)], children_[static_cast<size_t>(b)]);
    structureChanged();
}

void TFlyNodes::structureChanged() {
    ++structureVersion_;
    rowsValid_ = false;
    // Inside a bracket only the version and the stale flag change, and EndUpdate sends the single
    // event.
    if (Updating())
        return;
    applyFirstRowRule();
    notify([](TreeObserver& o) { o.rowsChanged(); });
}

void TFlyNodes::rowsChanged() {
    // Unlike structureChanged, this leaves structureVersion_ alone: it is for changes in which
    // nodes show.
    rowsValid_ = false;
    if (!Updating())
        notify([](TreeObserver& o) { o.rowsChanged(); });
}

void TFlyNodes::applyFirstRowRule() {
    // Keeps a selection whenever there are roots, by choosing the first root when nothing is
    // selected.
    if (!selected_ && !children_.empty())
        setSelectedQuietly(children_.front().get());
}

} // namespace settree
