// The register's text search window by window, for the administrator and
// for a clerk of his own entries (tests/support/FinestreDiRicerca.h).

#include "FinestreDiRicerca.h"

class TstRegisterSearchWindows : public QObject {
    Q_OBJECT
    // The windows' cases share theirs, made at the first.
    std::shared_ptr<FinestreDiRicerca> m_finestre;
private slots:
    void cleanupTestCase() { m_finestre.reset(); }
    void finestreComeScansione_data() { RigheFinestreDiRicerca({1, 3}); }
    void finestreComeScansione() { ProvaFinestreDiRicerca(m_finestre); }
};

QTEST_GUILESS_MAIN(TstRegisterSearchWindows)
#include "tst_register_search_windows.moc"
