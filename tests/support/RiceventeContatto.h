#pragma once
// A window that opens a contact dialog, as the tests see it: it keeps every
// contact handed to it.

#include "core/contacts/ConsegnaContatto.h"

#include <QList>

class RiceventeContatto : public ChiamanteContatto {
public:
    explicit RiceventeContatto(QString chiamante) : m_chiamante(std::move(chiamante)) {}
    QString Chiamante() const override { return m_chiamante; }
    void RiceviContatto(const ContattoConsegnato &c) override { ricevuti << c; }
    QList<ContattoConsegnato> ricevuti;

private:
    QString m_chiamante;
};
