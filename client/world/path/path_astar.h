// A* search over a whole stage grid of at most 500 x 500 cells: the auto-walk's long-range path
// finder. Its result runs from the goal (point 0) back to the start, with a skip mark per point.
// The object is about 12 MB, lives on the heap and is never copied.
#pragma once

#include <cstdint>
#include <memory>

struct MapCell;

constexpr int kPathGridSide = 500;
constexpr int kPathGridCells = kPathGridSide * kPathGridSide;
constexpr int kPathResultMax = 500;
constexpr int kAStarOpenMax = 2000;
constexpr int kAStarOpenLimit = 1990;
constexpr int kAStarExpansionLimit = 25000;
constexpr int kAStarSearchNumberMax = 30000;

// The eight directions of the A* (column, row steps; rows count upward).
extern const int kAStarDirDx[8];
extern const int kAStarDirDy[8];

class CPathFind {
public:
    CPathFind();
    virtual ~CPathFind();
    CPathFind(const CPathFind&) = delete;
    CPathFind& operator=(const CPathFind&) = delete;

    virtual int Search(int startColumn, int startRow, int goalColumn, int goalRow);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int32_t Mark(int column, int row) const;
    int32_t Cost(int column, int row) const;

    // Result list.
    int PointCount() const { return count_; }

protected:
    friend bool ReadPathGridFile(CPathFind& finder, const char* fileName);
    static int GridIndex(int column, int row) { return row * kPathGridSide + column; }
    bool InGrid(int column, int row) const {
        return column >= 0 && column < columns_ && row >= 0 && row < rows_;
    }

    int columns_ = kPathGridSide, rows_ = kPathGridSide;
    std::unique_ptr<int32_t[]> cost_;
    int32_t resultColumn_[kPathResultMax] = {};
    int32_t resultRow_[kPathResultMax] = {};
    int32_t resultSkip_[kPathResultMax] = {};
    int count_ = 0;
    std::unique_ptr<int32_t[]> marks_;
    const MapCell* const* stageRows_ = nullptr;
    int stageColumns_ = 0, stageRows_Count_ = 0;
    int mask_ = 0;
    int callerStartColumn_ = 0, callerStartRow_ = 0;
};

class CPathAStar : public CPathFind {
public:
    CPathAStar();
    ~CPathAStar() override;

    // The stage's cell row table (row 0 at the bottom) and its size; null rows clears it.
    void SetMap(const MapCell* const* rows, int columns, int rows_count);
    void SetMode(int mask) { mask_ = mask; }
    void SetStartCell(int column, int row) {
        callerStartColumn_ = column;
        callerStartRow_ = row;
    }
    int Search(int startColumn, int startRow, int goalColumn, int goalRow) override;

    int GetPointX(int i) const { return i >= 0 && i < count_ ? resultColumn_[i] : 0; }
    int GetPointY(int i) const { return i >= 0 && i < count_ ? resultRow_[i] : 0; }
    bool IsPointSkipped(int i) const { return i >= 0 && i < count_ && resultSkip_[i] == 1; }

    bool IsWalkable(int column, int row);
    bool IsLineWalkable(int c0, int r0, int c1, int r1);

    int SearchNumber() const { return searchNumber_; }
    bool Found() const { return found_; }
    int OpenCount() const { return openCount_; }
    int Expansions() const { return expansions_; }
    // For tests: put the search number where a long session would have it.
    void SetSearchNumberForTest(int n) { searchNumber_ = n; }

private:
    struct Node {
        int32_t column, row, g, h, search;
        uint8_t open, closed;
        Node* parent;
        int32_t direction;
    };
    void OpenNode(int column, int row, int cost, Node* parent, int direction);
    void ExpandBest();
    void SetMark(int column, int row, int32_t mark) {
        if (column >= 0 && column < kPathGridSide && row >= 0 && row < kPathGridSide) marks_[GridIndex(column, row)] = mark;
    }

    int startColumn_ = 0, startRow_ = 0, goalColumn_ = 0, goalRow_ = 0;
    Node* open_[kAStarOpenMax] = {};
    int openCount_ = 0;
    int searchNumber_ = 0;
    bool found_ = false;
    int expansions_ = 0;
    std::unique_ptr<Node[]> nodes_;
};

// Reads a text grid ("columns rows" then columns x rows numbers, row 0 first, a non-zero number
// blocks the cell) into the cost and mark grids. Sizes outside 1..500 and short files are
// refused; the search bounds change only on success. A file that cannot be opened gives
// "open file error" on the debug output.
bool ReadPathGridFile(CPathFind& finder, const char* fileName);
