#pragma once
// A cell whose column is too narrow for its text shows the whole text on
// hover. A screen reader hears a cell by its whole text already (its name is
// the model's text, however the view cuts it).

class QAbstractItemView;
class QModelIndex;

namespace vlt::sorvane {

// Installs it on the view's cells; a model's own tooltip still comes first.
void showWholeTextOfCutCells(QAbstractItemView *view);

// Whether the view cuts the cell's text: its delegate wants more width than
// the cell has.
bool cellTextCut(const QAbstractItemView *view, const QModelIndex &index);

} // namespace vlt::sorvane
