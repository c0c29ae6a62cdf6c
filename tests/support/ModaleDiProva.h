#pragma once
// How modal windows are shown, replaced for the length of a test case: the
// test drives each window it is handed and answers for it.

#include "app/common/FinestraModale.h"

#include <functional>

struct ModaleDiProva {
    explicit ModaleDiProva(std::function<int(QDialog &)> f) : m_prima(MostraFinestraModale) {
        MostraFinestraModale = std::move(f);
    }
    ~ModaleDiProva() { MostraFinestraModale = m_prima; }
    ModaleDiProva(const ModaleDiProva &) = delete;
    ModaleDiProva &operator=(const ModaleDiProva &) = delete;

private:
    std::function<int(QDialog &)> m_prima;
};
