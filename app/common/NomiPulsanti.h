#pragma once
// Screen readers name a button by its caption. A button that shows only an
// icon is named by its tooltip instead, and stays so named when the tooltip
// follows a language change. A name given by hand is left alone.

#include <QObject>
#include <functional>

class QAbstractButton;
class QAccessibleEvent;
class QMenu;
class QWidget;

// Every icon-only button under root, now and after each tooltip change.
void NominaPulsantiDaSuggerimento(QWidget *root);
// That one button.
void NominaPulsanteDaSuggerimento(QAbstractButton *pulsante);

// Tells screen readers that an object's name changed (a window's title, a
// caption whose text follows the state): they keep the names they have
// heard until told.
void AnnunciaNomeCambiato(QObject *oggetto);

// Qt tells screen readers no window's new title: installed on the
// application, this tells each one, of every window, through annuncia.
class AnnunciaTitoli : public QObject {
public:
    AnnunciaTitoli(std::function<void(QObject *)> annuncia, QObject *parent);

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    std::function<void(QObject *)> m_annuncia;
};

// What screen readers are told passes one gate, in place from the
// application's start: a focus the user cannot be at is not told (a list's
// current cell set in a window built hidden, in a window not in front, or in
// a list without the keyboard), and a combo box's new value, its
// description, is told as changed with it.
bool FuocoDaTacere(const QAccessibleEvent *evento);

// A popup menu opens on its first command: a screen reader hears a menu
// only through the command made current, and Return takes it at once.
void ApreSullaPrimaVoce(QMenu *menu);
