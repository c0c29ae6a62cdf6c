#pragma once
// Page acquisition behind an interface: the scanning window's rules are
// tested with a stand-in, the program scans through SANE. Every call may
// block (a scanner is slow, a network scanner slower), so the window runs
// them on a worker thread through AcquisitionRun and never calls them itself.

#include <QImage>
#include <QList>
#include <QString>
#include <functional>

namespace vlt::scanning {

struct ScanDevice {
    QString name;    // what the device is opened by ("test:0")
    QString caption; // vendor and model, for the list
};

struct ScanSettings {
    QString device;
    int resolution = 0; // dots per inch; 0 keeps the device's own
    QString mode;       // "Gray", "Color"...; empty keeps the device's own
    bool feeder = false;
};

struct AcquiredPage {
    QImage image;
    int resolution = 100; // dots per inch (below 1 read as 100)
};

enum class AcquireEnd {
    Done,        // every sheet asked for was taken
    FeederEmpty, // the feeder ran out: the normal end of a feeder run
    Cancelled,   // cancelled at the device: no message
    Stopped,     // stopped between sheets on the user's word
    Failed,      // the device failed or vanished; pages taken so far stand
};

struct AcquireResult {
    AcquireEnd end = AcquireEnd::Done;
    int status = 0;     // the device's status number on failure
    QString statusText; // its description
};

class Acquirer {
public:
    virtual ~Acquirer() = default;
    virtual QList<ScanDevice> devices(QString *error) = 0;
    // The options the device offers for the settings chooser.
    virtual QStringList modes(const QString &device) = 0;
    // One sheet, or every sheet of the feeder. onPage is called after each
    // sheet; returning false ends the run there (Stopped).
    virtual AcquireResult acquire(const ScanSettings &settings,
                                  const std::function<bool(const AcquiredPage &)> &onPage) = 0;
};

} // namespace vlt::scanning
