#pragma once
// One seam for message boxes, input boxes and file/folder dialogs, with the
// buttons and answers of the original program. Tests install a script that
// answers every box and records what was shown.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace vlt::dialogs {

// Style bits of a message box: buttons | icon | default button.
enum Style : int {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton1 = 0,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
};
// Answers.
enum Answer : int { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

enum class Kind { Message, Input, Folder, OpenFile, SaveFile };

struct ShownBox {
    Kind kind = Kind::Message;
    QString text;
    QString title;
    int icon = 0;              // Critical, Question, Exclamation, Information or 0
    int buttons = 0;           // OKOnly ... RetryCancel
    QObject *parent = nullptr; // the window the box was shown over (none: the screen)
    QString detail;            // the box's details section (the driver's own words)
};

// The title boxes get when the caller gives none.
void setDefaultTitle(const QString &title);
QString defaultTitle();
// The window boxes speak for: they show in front of it and it waits for them.
// An opaque handle here (the seam's users link no widget module); the seam
// resolves it to the window it is. Without one, boxes take the window in use
// (the running modal window, else the active one).
void setParentWindow(QObject *w);
QObject *parentWindow();

// Makes w the boxes' window for as long as it lives, then puts back the one
// before. Window handlers open one before their boxes.
class ParentWindowScope {
public:
    explicit ParentWindowScope(QObject *w);
    ~ParentWindowScope();
    ParentWindowScope(const ParentWindowScope &) = delete;
    ParentWindowScope &operator=(const ParentWindowScope &) = delete;

private:
    QObject *m_previous;
};

int MsgBox(const QString &text, int style = OKOnly, const QString &title = {});
// A box with a details section, shown folded (for what a user need not read).
int MsgBox(const QString &text, int style, const QString &title, const QString &detail);
// Text typed, or empty with *cancelled set when the box was cancelled.
QString InputBox(const QString &prompt, const QString &title = {}, const QString &def = {},
                 bool *cancelled = nullptr);
// An input box whose text is masked (passwords); scripted like InputBox.
QString PasswordBox(const QString &prompt, const QString &title = {}, bool *cancelled = nullptr);
QString browseFolder(const QString &prompt, const QString &start = {});
QString openFile(const QString &title, const QString &start = {}, const QString &filter = {});
// The chosen file's path as its bytes, read from the dialog's file URL: a
// desktop's own dialog offers names that are not UTF-8, which the text form
// above turns into replacement characters. Scripted by a path or a file URL.
QByteArray openFileBytes(const QString &title, const QString &start = {}, const QString &filter = {});
QString saveFile(const QString &title, const QString &start = {}, const QString &filter = {});

// Test seam. While a script is installed no real dialog opens: each box takes
// the next queued answer (message: an Answer; input/folder/file: a text), or a
// safe default (Cancel/No/empty) recorded as unexpected.
class Script {
public:
    Script();  // installs itself (over any script already installed)
    ~Script(); // uninstalls, putting back the one it covered
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;

    Script &answer(int a);          // for the next message box
    Script &text(const QString &t); // for the next input, folder or file box
    Script &cancelText();           // the next input/folder/file box is cancelled
    // Called for each box before the queue is read; returning true uses *answer/*text.
    std::function<bool(const ShownBox &, int *answer, QString *text)> handler;

    const QList<ShownBox> &shown() const { return m_shown; }
    QStringList texts() const;
    bool anyTextContains(const QString &part) const;
    int unexpected() const { return m_unexpected; }
    void clear() {
        m_shown.clear();
        m_unexpected = 0;
    }

    // Internal: used by the dialog functions.
    int takeAnswer(const ShownBox &b);
    QString takeText(const ShownBox &b, bool *cancelled);

private:
    struct Queued {
        bool isText;
        int answer;
        QString text;
        bool cancel;
    };
    QList<Queued> m_queue;
    QList<ShownBox> m_shown;
    int m_unexpected = 0;
    Script *m_previous = nullptr;
};

} // namespace vlt::dialogs
