#pragma once
// Hint pictures laid over a window's area: a titled panel with lines, each
// the picture of the command it speaks of and its text. The texts are
// language keys, read again on every change of language.

#include <QFrame>
#include <QStyle>
#include <functional>
#include <initializer_list>

// One line of a hint: the picture of the command it speaks of and its text.
struct RigaSuggerimento {
    const char *nome;
    const char *chiave;
    const char *icona; // theme name; empty: text only
    QStyle::StandardPixmap riserva;
};

// A hidden hint of fixed width; titolo names its title label, chiaveTitolo
// the title's language key.
QFrame *CreaSuggerimento(QWidget *padre, const QString &nome, const char *titolo, const char *chiaveTitolo,
                         std::initializer_list<RigaSuggerimento> righe);
// The hint's texts from its language keys.
void TraduciSuggerimento(QFrame *suggerimento);

// Runs f whenever the watched area is resized or shown (hints follow it).
class SeguiArea : public QObject {
public:
    SeguiArea(QObject *padre, std::function<void()> f) : QObject(padre), m_f(std::move(f)) {}
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    std::function<void()> m_f;
};
