#pragma once
// What a jump from the contacts window asks of the register and case-file
// sections: whether their record is being edited, and to list one contact's
// records. A section that does not offer it is only shown.

#include <QString>

class SezioneFiltroContatto {
public:
    virtual ~SezioneFiltroContatto() = default;
    // True while the section's record is inserted or edited (bar states 5, 6).
    virtual bool RecordInModifica() const = 0;
    // Empties the section's filter and lists the records of the contact; the
    // name is what the section's contact picker shows.
    virtual void FiltraPerContatto(const QString &nomeContatto, const QString &idContatto) = 0;
};
