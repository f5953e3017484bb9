#pragma once
// Where a widget sits in a grid: its cell (row, column, counted from 0), how many rows and
// columns it spans, and to which sides of its cell it is attached. A widget attached to both
// left and right stretches across its cell's width; attached to neither it keeps its own
// width, centred. The same holds for top and bottom.
struct ZEMVidLayGridConstraints {
  enum Attach { AttachLeft = 0x1, AttachRight = 0x2, AttachTop = 0x4, AttachBottom = 0x8 };

  int row = 0;
  int column = 0;
  int rowSpan = 1;
  int columnSpan = 1;
  int attach = AttachLeft | AttachRight | AttachTop | AttachBottom;

  ZEMVidLayGridConstraints() = default;
  // The four flags in the order left, right, top, bottom; non-zero sets a flag.
  ZEMVidLayGridConstraints(int row_, int column_, int rowSpan_, int columnSpan_, int left,
                           int right, int top, int bottom)
      : row(row_),
        column(column_),
        rowSpan(rowSpan_),
        columnSpan(columnSpan_),
        attach((left ? AttachLeft : 0) | (right ? AttachRight : 0) | (top ? AttachTop : 0) |
               (bottom ? AttachBottom : 0)) {}

  bool IsAttached(Attach side) const { return (attach & side) != 0; }
  friend bool operator==(const ZEMVidLayGridConstraints&, const ZEMVidLayGridConstraints&) = default;
};
