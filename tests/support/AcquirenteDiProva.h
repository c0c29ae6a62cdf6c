#pragma once
// A scanner for tests: a given number of grey sheets, then the feeder is
// empty or the device goes away.

#include "core/scanning/Acquirer.h"

class AcquirenteDiProva : public vlt::scanning::Acquirer {
public:
    int sheets = 3;
    bool vanishes = false;
    QSize sheetSize{40, 50};
    QList<vlt::scanning::ScanDevice> offered{{QStringLiteral("fake:0"), QStringLiteral("Fake scanner")}};
    QString lastDevice; // the device the last run was asked for
    QList<vlt::scanning::ScanDevice> devices(QString *) override { return offered; }
    QStringList modes(const QString &) override { return {QStringLiteral("Gray")}; }
    vlt::scanning::AcquireResult
    acquire(const vlt::scanning::ScanSettings &s,
            const std::function<bool(const vlt::scanning::AcquiredPage &)> &onPage) override {
        using vlt::scanning::AcquireEnd;
        lastDevice = s.device;
        for (int i = 0; i < sheets; ++i) {
            QImage image(sheetSize, QImage::Format_Grayscale8);
            image.fill(20 * i);
            if (!onPage({image, 200}))
                return {AcquireEnd::Stopped, 0, {}};
            if (!s.feeder)
                return {};
        }
        if (vanishes)
            return {AcquireEnd::Failed, 9, QStringLiteral("Error during device I/O")};
        return {AcquireEnd::FeederEmpty, 0, {}};
    }
};
