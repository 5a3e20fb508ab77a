// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/caption.h"
#include "model/flynode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace settree;

namespace {

// Captions of the row list, joined by blanks: "A A1 B".
std::string rowNames(const TFlyNodes& tree) {
    std::string out;
    for (TFlyNode* node : tree.Rows()) {
        if (!out.empty())
            out += ' ';
        out += PlainName(node->Text());
    }
    return out;
}

std::string childNames(const TTreeCollection& parent) {
    std::string out;
    for (int i = 0; i < parent.Count(); ++i) {
        if (!out.empty())
            out += ' ';
        out += PlainName(parent.Child(i)->Text());
    }
    return out;
}

TFlyNode* add(TFlyNodes& tree, TFlyNode* parent, const char* name) {
    return tree.AddChild(parent, MakeCaption(name));
}

struct RecordingObserver : TreeObserver {
    int rows = 0;
    std::vector<TFlyNode*> deleting;
    void rowsChanged() override { ++rows; }
    void nodeDeleting(TFlyNode* node) override { deleting.push_back(node); }
};

// The tree starts with no roots, rows or selection. Expanding, collapsing and reading a cell all
// leave it that way. A negative root index throws ERapidTreeError, and the try block also checks
// the message text.
TEST(TreeStore, EmptyTree) {
    TFlyNodes tree;
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Root(0), nullptr);
    EXPECT_EQ(tree.Selected(), nullptr);
    tree.FullExpand();
    tree.FullCollapse();
    EXPECT_EQ(tree.RowCount(), 0);
    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_EQ(tree.Cells(1, 0), "");
    EXPECT_THROW(tree.Root(-1), ERapidTreeError);
    // EXPECT_THROW already fails if nothing is thrown, so this block only adds the message check
    // when the throw happens.
    try {
        tree.Root(-1);
    } catch (const ERapidTreeError& e) {
        EXPECT_STREQ(e.what(), "Invalid index");
    }
}

// Outside an update bracket, the first root added to an empty tree is selected. A fresh node has
// Data 0, ImageIndex 0, and is not expanded.
TEST(TreeStore, AddChildVisibilityAndFirstRowRule) {
    TFlyNodes tree;
    TFlyNode* a = add(tree, nullptr, "A");
    EXPECT_EQ(tree.Selected(), a) << "the first root of an empty tree becomes selected";
    EXPECT_EQ(a->Data(), 0);
    EXPECT_EQ(a->ImageIndex(), 0);
    EXPECT_FALSE(a->Expanded());
    // A1 goes under the collapsed leaf A. It is not visible, so RowOf gives -1 until
    // A->Expand(false) puts it in the row list.
    TFlyNode* a1 = add(tree, a, "A1");
    EXPECT_FALSE(a->Expanded()) << "a child under a leaf does not expand it";
    EXPECT_EQ(rowNames(tree), "A");
    EXPECT_EQ(tree.RowOf(a1), -1);
    a->Expand(false);
    EXPECT_EQ(rowNames(tree), "A A1");
    add(tree, a, "A2");
    add(tree, nullptr, "B");
    EXPECT_EQ(rowNames(tree), "A A1 A2 B") << "a child of a visible expanded node shows at once";
    EXPECT_EQ(tree.Selected(), a);
    // AddChildObject stores the given integer as the node's Data. AddChild leaves Data at 0.
    TFlyNode* obj = tree.AddChildObject(nullptr, MakeCaption("C"), 42);
    EXPECT_EQ(obj->Data(), 42);
}

// Child and IndexOfChild give nullptr and -1 for out-of-range indices or non-children. Each move
// below applies to the order the previous move left.
TEST(TreeStore, ChildIndexingAndMoveChild) {
    TFlyNodes tree;
    TFlyNode* p = add(tree, nullptr, "P");
    for (const char* n : {"A", "B", "C"})
        add(tree, p, n);
    EXPECT_EQ(p->Child(3), nullptr);
    EXPECT_EQ(p->Child(-1), nullptr);
    EXPECT_EQ(p->IndexOfChild(p->Child(2)), 2);
    EXPECT_EQ(p->IndexOfChild(p), -1);

    struct Move {
        int from, to;
        const char* expected;
    };
    // Trace from "A B C": (0,2) takes A to the end, giving "B C A"; (2,0) puts it back. (1,1), the
    // index 3 and the index -1 are no-ops. Then (0,1) gives "B A C", and (2,1) moves C up to give
    // "B C A".
    const Move moves[] = {
        {0, 2, "B C A"},  {2, 0, "A B C"}, {1, 1, "A B C"}, {0, 3, "A B C"},
        {-1, 0, "A B C"}, {0, 1, "B A C"}, {2, 1, "B C A"},
    };
    for (const Move& m : moves) {
        p->MoveChild(m.from, m.to);
        EXPECT_EQ(childNames(*p), m.expected) << m.from << " -> " << m.to;
    }
}

// Collapse(false) hides descendants but keeps their expanded flags, so a later Expand shows them
// again. Collapse(true) clears those flags as well.
TEST(TreeStore, ExpandCollapseKeepsDescendantStates) {
    TFlyNodes tree;
    TFlyNode* a = add(tree, nullptr, "A");
    TFlyNode* b = add(tree, a, "B");
    add(tree, b, "C");
    tree.FullExpand();
    EXPECT_EQ(rowNames(tree), "A B C");
    a->Collapse(false);
    EXPECT_EQ(rowNames(tree), "A");
    EXPECT_TRUE(b->Expanded());
    a->Expand(false);
    EXPECT_EQ(rowNames(tree), "A B C") << "grandchildren come back as they were";
    a->Collapse(true);
    a->Expand(false);
    EXPECT_EQ(rowNames(tree), "A B") << "a recursive collapse hides the grandchildren for good";

    // Expanding a hidden node expands its ancestors first.
    a->Collapse(true);
    // At this point A and B are collapsed. Expanding the hidden C first expands its ancestors,
    // which is what makes "A B C" visible. C has no children, so C itself stays collapsed.
    TFlyNode* c = b->Child(0);
    c->Expand(false);
    EXPECT_EQ(rowNames(tree), "A B C");
    EXPECT_FALSE(c->Expanded()) << "a node without children never becomes expanded";

    // Roots without children: FullExpand expands nothing.
    TFlyNodes flat;
    // FullExpand only sets the expanded flag on nodes that have children, so a lone leaf root
    // stays collapsed.
    TFlyNode* r = add(flat, nullptr, "R");
    flat.FullExpand();
    EXPECT_FALSE(r->Expanded());
}

// A full expansion outside a bracket makes the row list in the same walk; inside one it only
// opens the nodes. Both end with the same rows, row numbers and states, the selection on the
// first row, and one notice to the view.
TEST(TreeStore, FullExpandInsideAndOutsideABracketAgree) {
    for (const bool bracket : {false, true}) {
        TFlyNodes tree;
        RecordingObserver observer;
        tree.AddObserver(&observer);
        tree.BeginUpdate();
        TFlyNode* a = add(tree, nullptr, "A");
        TFlyNode* a1 = add(tree, a, "A1");
        add(tree, a1, "A1x");
        TFlyNode* a2 = add(tree, a, "A2");
        TFlyNode* b = add(tree, nullptr, "B");
        tree.EndUpdate();
        // Both passes start from the same place: fully collapsed, nothing selected, and no notices
        // counted. This way the single notice and the first-row selection come only from
        // FullExpand and its bracket.
        tree.FullCollapse();
        tree.SetSelected(nullptr);
        observer.rows = 0;

        if (bracket)
            tree.BeginUpdate();
        tree.FullExpand();
        if (bracket)
            tree.EndUpdate();
        EXPECT_EQ(observer.rows, 1) << bracket;
        EXPECT_EQ(rowNames(tree), "A A1 A1x A2 B") << bracket;
        // Rows after the full expansion are A=0, A1=1, A1x=2, A2=3, B=4.
        EXPECT_EQ(tree.RowOf(a2), 3) << bracket;
        EXPECT_EQ(tree.NodeAtRow(2), a1->Child(0)) << bracket;
        EXPECT_TRUE(a->Expanded() && a1->Expanded()) << bracket;
        EXPECT_FALSE(a2->Expanded() || b->Expanded()) << "leaves never expand; " << bracket;
        EXPECT_EQ(tree.Selected(), a) << bracket;
        tree.RemoveObserver(&observer);
    }
}

// SetSelected on a hidden node expands every ancestor so that it gets a row. Collapsing an
// ancestor of the selection moves the selection up to that ancestor.
TEST(TreeStore, CollapseMovesSelectionUpAndSelectExpandsAncestors) {
    TFlyNodes tree;
    TFlyNode* a = add(tree, nullptr, "A");
    TFlyNode* b = add(tree, a, "B");
    TFlyNode* c = add(tree, b, "C");
    tree.SetSelected(c);
    EXPECT_TRUE(a->Expanded());
    EXPECT_TRUE(b->Expanded());
    EXPECT_EQ(rowNames(tree), "A B C");
    a->Collapse(false);
    EXPECT_EQ(tree.Selected(), a);

    // With the selection cleared, FullCollapse applies the first-row rule and picks the first
    // root.
    tree.SetSelected(nullptr);
    tree.FullCollapse();
    EXPECT_EQ(tree.Selected(), a) << "first-row rule after a full collapse";
}

// Builds roots A (children A1 A2 A3) and B, fully expanded.
struct ThreeChildren : ::testing::Test {
    TFlyNodes tree;
    TFlyNode* a = nullptr;
    TFlyNode* b = nullptr;
    void SetUp() override {
        a = add(tree, nullptr, "A");
        for (const char* n : {"A1", "A2", "A3"})
            add(tree, a, n);
        add(tree, a->Child(0), "A1x");
        b = add(tree, nullptr, "B");
        // After SetUp, the rows read "A A1 A1x A2 A3 B".
        tree.FullExpand();
    }
};

// Deleting the selected A2 selects its following sibling, A3. A3 then has no following sibling, so
// the row above it is chosen. That row is A1x, the last visible descendant of A1.
TEST_F(ThreeChildren, DeleteSelectsFollowingSiblingElseRowAbove) {
    tree.SetSelected(a->Child(1));
    a->Child(1)->Delete();
    EXPECT_EQ(PlainName(tree.Selected()->Text()), "A3");
    a->Child(1)->Delete();
    EXPECT_EQ(PlainName(tree.Selected()->Text()), "A1x") << "last visible descendant above";
    EXPECT_EQ(rowNames(tree), "A A1 A1x B");
}

// With A1 collapsed, A1x has no row, so the row above the deleted A3 is A2 itself.
TEST_F(ThreeChildren, DeleteOfCollapsedNeighbourSelectsIt) {
    a->Child(0)->Collapse(false);
    tree.SetSelected(a->Child(2));
    a->Child(2)->Delete();
    EXPECT_EQ(PlainName(tree.Selected()->Text()), "A2");
}

// B1 is B's only child and has no sibling to take the selection, so the parent gets it. B loses
// its expanded flag, so the next child stays hidden.
TEST_F(ThreeChildren, DeleteFirstChildWithoutSiblingSelectsParent) {
    TFlyNode* only = add(tree, b, "B1");
    b->Expand(false);
    tree.SetSelected(only);
    only->Delete();
    EXPECT_EQ(tree.Selected(), b);
    EXPECT_FALSE(b->Expanded()) << "the last child gone, the parent is no longer expanded";
    TFlyNode* again = add(tree, b, "B2");
    EXPECT_EQ(tree.RowOf(again), -1) << "a child added afterwards is hidden until expanded";
}

// Deleting an ancestor of the selection inside a bracket leaves nothing selected. EndUpdate then
// applies the first-row rule, which picks B, the only root left.
TEST_F(ThreeChildren, DeleteSelectedAncestorInsideBracketSelectsNothing) {
    tree.SetSelected(a->Child(0)->Child(0));
    tree.BeginUpdate();
    a->Delete();
    EXPECT_EQ(tree.Selected(), nullptr);
    tree.EndUpdate();
    EXPECT_EQ(PlainName(tree.Selected()->Text()), "B") << "first-row rule at the closing bracket";
}

// Deleting the last root empties the tree and leaves no selection.
TEST_F(ThreeChildren, DeleteOnlyRootLeavesNoSelection) {
    b->Delete();
    tree.SetSelected(a);
    a->Delete();
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Selected(), nullptr);
}

// Deletion goes depth first, children before parents: A1x, A1, A2, A3, then A. That is five nodes,
// each reported to both OnDeletion and the observer's nodeDeleting. Clear then reports only B.
TEST_F(ThreeChildren, DeleteNotifiesEveryNodeChildrenFirst) {
    std::vector<std::string> order;
    tree.OnDeletion = [&](TFlyNode* node) { order.push_back(PlainName(node->Text())); };
    RecordingObserver observer;
    tree.AddObserver(&observer);
    a->Delete();
    EXPECT_EQ(order, (std::vector<std::string>{"A1x", "A1", "A2", "A3", "A"}));
    EXPECT_EQ(observer.deleting.size(), 5u);
    order.clear();
    tree.Clear();
    EXPECT_EQ(order, (std::vector<std::string>{"B"}));
    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_EQ(tree.RowCount(), 0);
    tree.RemoveObserver(&observer);
}

// DeleteChildren moves a selection held by any descendant to the parent, and it clears the
// parent's expanded flag. A second call on a node with no children changes nothing.
TEST_F(ThreeChildren, DeleteChildrenSelectsTheParent) {
    tree.SetSelected(a->Child(0)->Child(0));
    a->DeleteChildren();
    EXPECT_EQ(tree.Selected(), a);
    EXPECT_FALSE(a->Expanded());
    EXPECT_EQ(a->Count(), 0);
    a->DeleteChildren(); // nothing to delete: no change
    EXPECT_EQ(rowNames(tree), "A B");
}

// Calling Delete from the deletion handler on the node being deleted does not re-enter. The
// handler runs once, and only A2 goes.
TEST_F(ThreeChildren, DeleteFromDeletionHandlerOfSameNodeIsIgnored) {
    TFlyNode* victim = a->Child(1);
    int calls = 0;
    tree.OnDeletion = [&](TFlyNode* node) {
        ++calls;
        node->Delete(); // a node already being deleted: nothing happens
    };
    victim->Delete();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(childNames(*a), "A1 A3");
}

// Brackets nest, and only the outermost EndUpdate sends rowsChanged and applies the first-row
// rule. An EndUpdate without an open bracket still sends a notice but keeps UpdateCount at 0, so
// the notices count 1 and then 2.
TEST(TreeStore, UpdateBracketsNestAndRefreshOnlyAtTheOutermost) {
    TFlyNodes tree;
    RecordingObserver observer;
    tree.AddObserver(&observer);
    tree.BeginUpdate();
    tree.BeginUpdate();
    tree.Clear();
    TFlyNode* a = add(tree, nullptr, "A");
    add(tree, nullptr, "B");
    add(tree, nullptr, "C");
    EXPECT_EQ(tree.Selected(), nullptr) << "no first-row rule inside a bracket";
    tree.EndUpdate();
    EXPECT_EQ(observer.rows, 0);
    EXPECT_EQ(tree.Selected(), nullptr);
    tree.EndUpdate();
    EXPECT_EQ(observer.rows, 1);
    EXPECT_EQ(tree.Selected(), a);
    tree.EndUpdate(); // without an open bracket: only refreshes
    EXPECT_EQ(tree.UpdateCount(), 0);
    EXPECT_EQ(observer.rows, 2);
    tree.RemoveObserver(&observer);
}

// Inside a bracket, RowOf still reflects the current expansion. A selection made there survives
// EndUpdate, because the first-row rule is applied only when nothing is selected.
TEST(TreeStore, SelectionInsideBracketStands) {
    TFlyNodes tree;
    tree.BeginUpdate();
    TFlyNode* a = add(tree, nullptr, "A");
    TFlyNode* b = add(tree, a, "B");
    tree.SetSelected(b);
    EXPECT_EQ(tree.RowOf(b), 1) << "rows are current inside a bracket";
    tree.EndUpdate();
    EXPECT_EQ(tree.Selected(), b);
}

// Reading a cell past the last one gives an empty string. CellsText writes an empty line in place
// of the caption, then each further cell followed by CRLF, so cell 1 = "1" gives "\r\n1\r\n".
TEST(TreeStore, CellsAndCellsText) {
    TFlyNodes tree;
    TFlyNode* a = add(tree, nullptr, "A");
    EXPECT_EQ(a->Cells(1), "");
    EXPECT_EQ(a->Cells(7), "");
    a->SetCells(1, "1");
    EXPECT_EQ(a->CellsText(), "\r\n1\r\n");
    a->SetCells(0, MakeCaption("Z"));
    EXPECT_EQ(a->Text(), MakeCaption("Z")) << "cell 0 is the caption column";
    // SetCellsText splits at CRLF and at a bare LF, and the final terminator adds no cell. x
    // becomes cell 0, the caption, and z becomes cell 2.
    a->SetCellsText("x\r\ny\nz\r\n");
    EXPECT_EQ(a->CellCount(), 3);
    EXPECT_EQ(a->Cells(2), "z");
    a->SetCachedRowHeight(30);
    a->SetCells(1, "2");
    EXPECT_EQ(a->CachedRowHeight(), -1) << "writing cells drops the cached row height";

    // The tree-level Cells and SetCells take a column and a row number. A row with no node reads
    // as empty and ignores writes.
    tree.SetCells(1, 0, "9");
    EXPECT_EQ(tree.Cells(1, 0), "9");
    tree.SetCells(1, 5, "9"); // no node in row 5: no change
    EXPECT_EQ(tree.Cells(1, 5), "");
}

// The compact storage of captions, weights, other cells and pictures behaves like plain strings.
TEST(TreeStore, CompactStorageKeepsEveryValue) {
    TFlyNodes tree;
    TFlyNode* a = add(tree, nullptr, "A");
    const std::string longWeight(40, '7');
    // Weights of several lengths are tried, including 40 and 15 characters, empty and negative.
    // Each is written to cell 1 in turn, and the cell count stays at 2.
    for (const std::string& weight :
         {std::string("1"), longWeight, std::string(15, 'x'), std::string(), std::string("-2.5")}) {
        a->SetCells(1, weight);
        EXPECT_EQ(a->Cells(1), weight);
        EXPECT_EQ(a->CellCount(), 2);
    }
    a->SetCells(1, longWeight);
    // The new value comes from the node's own cell 1, so the write must hold its source intact
    // until the copy is done.
    a->SetCells(1, a->Cells(1).substr(3)); // a value taken from the node itself
    EXPECT_EQ(a->Cells(1), longWeight.substr(3));
    // The 18-character prefix shows that MakeCaption puts text before and after the name. It also
    // shows that a caption shortened by a substring of itself is stored exactly.
    a->SetText(a->Text().substr(0, 18));
    EXPECT_EQ(a->Text(), "<color=clgreen>A</");

    // Writing cell 3 past the weight grows the cell count to 4. The empty cell 2 shows up as the
    // blank line in CellsText.
    a->SetCells(3, "three"); // beyond the weight: the general list keeps every entry
    EXPECT_EQ(a->CellCount(), 4);
    EXPECT_EQ(a->Cells(1), longWeight.substr(3));
    EXPECT_EQ(a->Cells(3), "three");
    EXPECT_EQ(a->CellsText(), "\r\n" + longWeight.substr(3) + "\r\n\r\nthree\r\n");

    // Image and selected indices keep their values, including negative ones, only on the node they
    // were set on. A, with no image set, still reads 0.
    TFlyNode* b = add(tree, nullptr, "B");
    EXPECT_EQ(b->ImageIndex(), 0);
    b->SetImageIndex(5);
    b->SetSelectedIndex(-3);
    EXPECT_EQ(b->ImageIndex(), 5);
    EXPECT_EQ(b->SelectedIndex(), -3);
    EXPECT_EQ(a->ImageIndex(), 0);
    b->Delete();
    a->Delete(); // nodes with side entries leave no trace behind
    EXPECT_EQ(tree.Count(), 0);

    // Captions of every length, replaced and deleted in turn, come back intact.
    std::vector<TFlyNode*> nodes;
    // Root i gets i copies of one letter, so lengths run 0 to 599. Even roots are then renamed to
    // length 599-i, and odd roots are deleted. Root i is then the old node 2i: root 1 is old node
    // 2 with 597 'z'.
    for (int i = 0; i < 600; ++i)
        nodes.push_back(tree.AddChild(nullptr, std::string(static_cast<size_t>(i), 'a' + i % 26)));
    for (int i = 0; i < 600; i += 2)
        nodes[static_cast<size_t>(i)]->SetText(std::string(static_cast<size_t>(599 - i), 'z'));
    for (int i = 1; i < 600; i += 2)
        nodes[static_cast<size_t>(i)]->Delete();
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(tree.Root(i)->Text(), std::string(static_cast<size_t>(599 - 2 * i), 'z'));
}

// The captions and nodes of a large tree fill many slabs and chunks, each larger than the one
// before; captions replaced and nodes deleted make room that later ones take, and every caption
// stays its own.
TEST(TreeStore, CaptionsOfALargeTreeStayTheirOwn) {
    // Every hundredth node is a root, and the next 99 are its children. A caption is i%37 copies
    // of a tag plus "." and i. Node 37 is therefore ".37", because 37%37 is 0.
    constexpr int kCount = 300000;
    const auto caption = [](int i, char tag) {
        return std::string(static_cast<size_t>(i % 37), tag) + "." + std::to_string(i);
    };
    TFlyNodes tree;
    tree.BeginUpdate();
    std::vector<TFlyNode*> nodes;
    for (int i = 0; i < kCount; ++i)
        nodes.push_back(tree.AddChild(i % 100 ? nodes[static_cast<size_t>(i / 100 * 100)] : nullptr,
                                      caption(i, 'a')));
    for (int i = 0; i < kCount; i += 3)
        nodes[static_cast<size_t>(i)]->SetText(caption(i, 'b'));
    // Indices with i%100 == 1 are never roots, so only leaves are deleted. The replacements go
    // under the same root, i-1, with tag 'c'.
    for (int i = 1; i < kCount; i += 100) // leaves only
        nodes[static_cast<size_t>(i)]->Delete();
    for (int i = 1; i < kCount; i += 100)
        nodes[static_cast<size_t>(i)] =
            tree.AddChild(nodes[static_cast<size_t>(i - 1)], caption(i, 'c'));
    tree.EndUpdate();
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
        // The replacement wins over the every-third rename. Node 201 is divisible by 3 but was
        // deleted and re-added, so it expects 'c'.
        const char tag = i % 100 == 1 ? 'c' : i % 3 == 0 ? 'b' : 'a';
        wrong += nodes[static_cast<size_t>(i)]->Text() != caption(i, tag);
    }
    EXPECT_EQ(wrong, 0);
    // The 3000 deleted leaves were each added back, so the count is still 300000.
    EXPECT_EQ(tree.NodeCount(), kCount);
}

// Memory set aside for a large load holds its nodes and captions whether the load takes less or
// more than was set aside, and giving back what no node took, midway or at the end, keeps every
// node made before and after.
TEST(TreeStore, MemorySetAsideKeepsEveryNodeAndCaption) {
    // Every fiftieth node is a root, and each caption is 40 to 68 copies of a letter plus "." and
    // the index. Cell 1 holds the index, so the check also covers the node's cell storage and its
    // parent link.
    constexpr int kCount = 240000;
    constexpr size_t kNodes = kCount;
    const auto caption = [](int i) {
        return std::string(static_cast<size_t>(40 + i % 29), static_cast<char>('a' + i % 26)) +
               "." + std::to_string(i);
    };
    const auto parentOf = [](const std::vector<TFlyNode*>& nodes, int i) {
        return i % 50 ? nodes[static_cast<size_t>(i / 50 * 50)] : nullptr;
    };
    struct Case {
        const char* what;
        size_t nodes;
        size_t captionBytes;
        int giveBackAt; // before the node of this index; kCount: after the last
    };
    // The four cases reserve twice, about once, half and three times the nodes. The captions
    // reserved range from 24 to 80 bytes per node. Spare space is given back at the midpoint, at
    // the end, at the end, and before the first node.
    const Case cases[] = {
        // First, while the pool of nodes has no free blocks of earlier trees to hand out.
        {"more than it takes, given back midway", 2 * kNodes, 2 * kNodes * 80, kCount / 2},
        {"about what the load takes", kNodes, kNodes * 64, kCount},
        {"less than it takes", kNodes / 2, kNodes * 24, kCount},
        {"more than it takes, given back at once", 3 * kNodes, 3 * kNodes * 80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFlyNodes tree;
        tree.BeginUpdate();
        tree.ReadyFor(c.nodes, c.captionBytes);
        std::vector<TFlyNode*> nodes;
        for (int i = 0; i < kCount; ++i) {
            // At giveBackAt == 0, GiveBackSpare runs before any node exists, so every node is made
            // after the reservation is returned.
            if (i == c.giveBackAt)
                tree.GiveBackSpare();
            nodes.push_back(tree.AddChild(parentOf(nodes, i), caption(i)));
            nodes.back()->SetCells(1, std::to_string(i));
        }
        if (c.giveBackAt == kCount)
            tree.GiveBackSpare();
        tree.EndUpdate();
        int wrong = 0;
        for (int i = 0; i < kCount; ++i) {
            const TFlyNode* node = nodes[static_cast<size_t>(i)];
            wrong += node->Text() != caption(i) || node->Parent() != parentOf(nodes, i) ||
                     node->Cells(1) != std::to_string(i);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(tree.NodeCount(), kCount);
    }
}

// Compared captions include the end tag after the name, and '1' sorts below '<', so "AB1" comes
// before "AB". Byte order also puts uppercase first, so "B" comes before "b".
TEST(TreeStore, SortOrderFollowsBytesAndTheEndTag) {
    TFlyNodes tree;
    for (const char* n : {"b", "B", "AB1", "AB"})
        add(tree, nullptr, n);
    tree.AlphaSort();
    EXPECT_EQ(childNames(tree), "AB1 AB B b");

    TFlyNodes other;
    TFlyNode* p = add(other, nullptr, "P");
    for (const char* n : {"ab", "B", "a", "a1"})
        add(other, p, n);
    // AlphaSort on a node sorts only its children: 'B' comes before lowercase, "a1" before "a"
    // because of the end tag, and "a" before "ab" because '<' sorts below 'b'.
    p->AlphaSort();
    EXPECT_EQ(childNames(*p), "B a1 a ab");
}

// Root i carries weight i in cell 1, and root 1 ("a") gets children z and y. Root 3 ("b") is
// selected to check that selection follows the node, not the row.
TEST(TreeStore, SortIsDeterministicForEqualTextsAndKeepsStates) {
    // Equal captions carry different weights so that their order after sorting is visible.
    TFlyNodes tree;
    const char* names[] = {"x", "a", "x", "b", "x", "a"};
    for (int i = 0; i < 6; ++i)
        add(tree, nullptr, names[i])->SetCells(1, std::to_string(i));
    TFlyNode* deep = add(tree, tree.Root(1), "z");
    add(tree, tree.Root(1), "y");
    tree.Root(1)->Expand(false);
    TFlyNode* selected = tree.Root(3);
    tree.SetSelected(selected);
    tree.AlphaSort();
    std::string weights;
    for (int i = 0; i < tree.Count(); ++i)
        weights += tree.Root(i)->Cells(1);
    // The partition sort with a middle pivot is not stable: this order is its own.
    EXPECT_EQ(weights, "153402");
    EXPECT_EQ(tree.Selected(), selected);
    // The sort reaches the whole tree, so z and y under the expanded "a" are reordered too. The
    // node keeps its expanded state.
    EXPECT_TRUE(deep->Parent()->Expanded());
    EXPECT_EQ(childNames(*deep->Parent()), "y z");
}

// SetSortType sorts only when the value changes. Setting the same mode again leaves the newly
// added "0" last until the mode goes to stNone and back.
TEST(TreeStore, SortTypeSortsOnChangeOnly) {
    TFlyNodes tree;
    add(tree, nullptr, "B");
    add(tree, nullptr, "A");
    tree.SetSortType(TSortType::stText);
    EXPECT_EQ(childNames(tree), "A B");
    add(tree, nullptr, "0");
    tree.SetSortType(TSortType::stText);
    EXPECT_EQ(childNames(tree), "A B 0") << "the same value again sorts nothing";
    tree.SetSortType(TSortType::stNone);
    EXPECT_EQ(childNames(tree), "A B 0");
    tree.SetSortType(TSortType::stText);
    EXPECT_EQ(childNames(tree), "0 A B");

    tree.SetSortType(TSortType::stNone);
    // "-" would sort first, since '-' is below '0'. AlphaSort inside a bracket does nothing, so it
    // stays last.
    add(tree, nullptr, "-");
    tree.BeginUpdate();
    tree.AlphaSort(); // inside a bracket: nothing
    tree.EndUpdate();
    EXPECT_EQ(childNames(tree), "0 A B -");
}

// Roots hold Data 10, 9, 8, 7. Without OnCompare the data mode leaves that order. The mode is
// reset to stNone so that setting stData again is a change and sorts, with x-y ascending putting 7
// first.
TEST(TreeStore, DataSortUsesTheCompareHandler) {
    TFlyNodes tree;
    for (int i = 0; i < 4; ++i)
        tree.AddChildObject(nullptr, MakeCaption("n"), 10 - i);
    tree.SetSortType(TSortType::stData);
    EXPECT_EQ(tree.Root(0)->Data(), 10) << "no handler: the data mode does not sort";
    tree.SetSortType(TSortType::stNone);
    tree.OnCompare = [](TFlyNode* x, TFlyNode* y) { return x->Data() - y->Data(); };
    tree.SetSortType(TSortType::stData);
    EXPECT_EQ(tree.Root(0)->Data(), 7);
    EXPECT_EQ(tree.Root(3)->Data(), 10);
}

// Deep and wide trees go through every bulk operation without recursing per level.
TEST(TreeStore, DeepChainAndWideRoot) {
    // The chain is 200000 nodes deep: each node is the only child of the previous one, so the last
    // is at level 199999. It is fully expanded, so every node has a row.
    constexpr int kDepth = 200000;
    TFlyNodes tree;
    tree.BeginUpdate();
    TFlyNode* node = nullptr;
    for (int i = 0; i < kDepth; ++i)
        node = add(tree, node, "n");
    tree.FullExpand();
    tree.EndUpdate();
    EXPECT_EQ(tree.RowCount(), kDepth);
    EXPECT_EQ(node->Level(), kDepth - 1);
    tree.SetSelected(node);
    tree.FullCollapse();
    tree.AlphaSort();
    EXPECT_EQ(tree.NodeCount(), kDepth);
    // Deleting the root's only child removes the other 199999 nodes, leaving just the root.
    tree.Root(0)->Child(0)->Delete();
    EXPECT_EQ(tree.NodeCount(), 1);

    node = tree.Root(0);
    for (int i = 0; i < kDepth; ++i)
        node = add(tree, node, "m");
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);

    // A single root with 200000 children: "even" and then alternating "odd" and "even". Together
    // with the root that is 200001 rows, and after sorting, "even" comes first because 'e' sorts
    // below 'o'.
    TFlyNode* root = add(tree, nullptr, "R");
    add(tree, root, "even");
    root->Expand(false);
    for (int i = 1; i < kDepth; ++i) // outside a bracket: rows are not recomputed per addition
        add(tree, root, i % 2 ? "odd" : "even");
    EXPECT_EQ(tree.RowCount(), kDepth + 1);
    root->AlphaSort();
    EXPECT_EQ(PlainName(root->Child(0)->Text()), "even");

    // A deep chain left to the destructor.
    TFlyNodes* doomed = new TFlyNodes;
    node = nullptr;
    for (int i = 0; i < kDepth; ++i)
        node = add(*doomed, node, "d");
    delete doomed;
}

} // namespace
