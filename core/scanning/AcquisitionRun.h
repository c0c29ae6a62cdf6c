#pragma once
// One acquisition on a worker thread. Each sheet is written into the page
// folder under an in-flight name and handed to the window by pageReady; the
// window takes it into its page store. A stop asked for (Esc, Stop) is
// answered between sheets: the worker waits for answerStop.

#include "core/scanning/Acquirer.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <memory>

class QThread;

namespace vlt::scanning {

class AcquisitionRun : public QObject {
    Q_OBJECT
public:
    // suffix: ".jpg" or ".bmp", the page file's form. The acquirer is used on
    // the worker thread while the run lives.
    AcquisitionRun(Acquirer &acquirer, ScanSettings settings, QString folder, QString suffix,
                   QObject *parent = nullptr);
    ~AcquisitionRun() override; // ends the run at the next sheet and waits for it

    void start();
    bool isRunning() const;
    // Asks for the stop question at the end of the current sheet.
    void requestStop();
    void answerStop(bool stop);

    // The in-flight page files start with this (the store leaves them out).
    static QString incomingPrefix() { return QStringLiteral(".incoming-"); }

signals:
    void pageReady(const QString &incomingPath, int resolution);
    void stopQuestion();
    void finished(const vlt::scanning::AcquireResult &result);

private:
    bool sheetTaken(const AcquiredPage &page);

    enum class Gate { Going, StopAsked, Asking, Stop };
    Acquirer &m_acquirer;
    ScanSettings m_settings;
    QString m_folder;
    QString m_suffix;
    std::unique_ptr<QThread> m_thread;
    QMutex m_lock;
    QWaitCondition m_answered;
    Gate m_gate = Gate::Going;
    QString m_writeError; // set on the worker before it ends
};

// The device list, read on a worker thread.
class DeviceListing : public QObject {
    Q_OBJECT
public:
    explicit DeviceListing(Acquirer &acquirer, QObject *parent = nullptr);
    ~DeviceListing() override;
    void start();
signals:
    void listed(const QList<vlt::scanning::ScanDevice> &devices, const QString &error);

private:
    Acquirer &m_acquirer;
    std::unique_ptr<QThread> m_thread;
};

} // namespace vlt::scanning

Q_DECLARE_METATYPE(vlt::scanning::AcquireResult)
Q_DECLARE_METATYPE(vlt::scanning::ScanDevice)
