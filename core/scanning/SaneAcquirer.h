#pragma once
// Scanning through libsane. The backends read their configuration from
// SANE_CONFIG_DIR when it is set (the tests' private "test" device).

#include "core/scanning/Acquirer.h"

namespace vlt::scanning {

class SaneAcquirer : public Acquirer {
public:
    QList<ScanDevice> devices(QString *error) override;
    QStringList modes(const QString &device) override;
    AcquireResult acquire(const ScanSettings &settings,
                          const std::function<bool(const AcquiredPage &)> &onPage) override;
};

} // namespace vlt::scanning
