// The register's text search window by window, for a clerk of one sector
// (tests/support/FinestreDiRicerca.h).

#include "FinestreDiRicerca.h"

class TstRegisterSearchWindowsSector : public QObject {
    Q_OBJECT
    // The windows' cases share theirs, made at the first.
    std::shared_ptr<FinestreDiRicerca> m_finestre;
private slots:
    void cleanupTestCase() { m_finestre.reset(); }
    void finestreComeScansione_data() { RigheFinestreDiRicerca({2}); }
    void finestreComeScansione() { ProvaFinestreDiRicerca(m_finestre); }
};

QTEST_GUILESS_MAIN(TstRegisterSearchWindowsSector)
#include "tst_register_search_windows_sector.moc"
