#include "app/common/FormLayer.h"

#include "core/startup/RunState.h"

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>

namespace vlt::form {

QWidget *makeBox(QWidget *parent, const QString &namePrefix, const BoundBox &box) {
    QWidget *w = nullptr;
    if (box.kind == BoxKind::Lines) {
        w = new QPlainTextEdit(parent);
    } else {
        auto *line = new QLineEdit(parent);
        if (box.maxLength > 0)
            line->setMaxLength(box.maxLength);
        w = line;
    }
    w->setObjectName(namePrefix + QString::number(box.number));
    if (!box.column.isEmpty())
        w->setProperty("Tag", box.column);
    if (box.hidden)
        w->hide();
    return w;
}

BoundBox boxOf(const QList<BoundBox> &table, int number) {
    for (const BoundBox &b : table)
        if (b.number == number)
            return b;
    return BoundBox{number, QString(), BoxKind::Line, 0, false};
}

QMap<int, QWidget *> makeBoxes(QWidget *parent, const QString &namePrefix, const QList<BoundBox> &table) {
    QMap<int, QWidget *> boxes;
    for (const BoundBox &b : table)
        boxes.insert(b.number, makeBox(parent, namePrefix, b));
    return boxes;
}

FieldColours FieldColours::of(const StatoProgramma &state) {
    return {state.ColoreCampoModificabile, state.ColoreCampoAttivo, state.ColoreCampoConsultazione};
}

QColor FieldColours::operator()(FieldState s) const {
    switch (s) {
    case FieldState::Editable:
        return editable;
    case FieldState::Active:
        return active;
    case FieldState::Browse:
        break;
    }
    return browse;
}

FieldColours programColours() {
    return FieldColours::of(Stato());
}

void paintField(QWidget *field, FieldState state, const FieldColours &colours) {
    if (!field)
        return;
    QPalette p = field->palette();
    p.setColor(QPalette::Base, colours(state));
    field->setPalette(p);
}

bool isLocked(const QWidget *field) {
    if (auto *l = qobject_cast<const QLineEdit *>(field))
        return l->isReadOnly();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(field))
        return t->isReadOnly();
    return false;
}

FieldState restingState(const QWidget *field) {
    return isLocked(field) ? FieldState::Browse : FieldState::Editable;
}

} // namespace vlt::form
