#pragma once
// What the imaging routines would tell the user. They never show a box
// themselves (they may run off the window's thread): the caller shows the
// messages it is handed, through the dialogs seam.

#include <QList>
#include <QString>

namespace vlt::imaging {

struct ImagingMessage {
    QString text;
    // Empty for the program's standard error message, whose title is the
    // language text "0024"; otherwise the box's own title.
    QString title;
    bool errorIcon = true; // the error icon (false: no icon)

    bool isStandardError() const { return title.isEmpty(); }
};

// The standard error message of a routine: its name and a blank, CR,
// "Err = ", the number, two blanks and the description.
inline ImagingMessage standardError(const QString &routine, int number, const QString &description) {
    return {routine + QLatin1String(" \rErr = ") + QString::number(number) + QLatin1String("  ") +
                description,
            QString(), true};
}

using ImagingMessages = QList<ImagingMessage>;

} // namespace vlt::imaging
