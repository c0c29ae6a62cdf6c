/*
 * Drives one scan, or one device listing, on its own thread and reports by signals. The acquirer
 * calls sheetTaken on the worker after each sheet; it saves the page, announces it and then, if a
 * stop was asked for, blocks until answerStop. The worker and the calling thread share m_gate,
 * which is read and changed under m_lock.
 */
#include "core/scanning/AcquisitionRun.h"

#include "core/scanning/PageStore.h"

#include <QDir>
#include <QImageWriter>
#include <QThread>
#include <QUuid>
#include <cmath>

namespace vlt::scanning {

AcquisitionRun::AcquisitionRun(Acquirer &acquirer, ScanSettings settings, QString folder, QString suffix,
                               QObject *parent)
    : QObject(parent), m_acquirer(acquirer), m_settings(std::move(settings)), m_folder(std::move(folder)),
      m_suffix(std::move(suffix)) {
    // finished is emitted on the worker, so a queued connection has to copy its argument.
    qRegisterMetaType<AcquireResult>();
}

AcquisitionRun::~AcquisitionRun() {
    {
        QMutexLocker locker(&m_lock);
        // A worker waiting for an answer must be released here, or the wait below would never end.
        m_gate = Gate::Stop;
        m_answered.wakeAll();
    }
    if (m_thread)
        m_thread->wait();
}

void AcquisitionRun::start() {
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] {
        MakePrivateFolder(m_folder);
        AcquireResult result =
            m_acquirer.acquire(m_settings, [this](const AcquiredPage &page) { return sheetTaken(page); });
        // A failed write also ends the run through a false from sheetTaken, so Stopped with an
        // error text becomes Failed.
        if (result.end == AcquireEnd::Stopped && !m_writeError.isEmpty())
            result = {AcquireEnd::Failed, 0, m_writeError};
        emit finished(result);
    }));
    m_thread->start();
}

bool AcquisitionRun::isRunning() const {
    return m_thread && m_thread->isRunning();
}

void AcquisitionRun::requestStop() {
    QMutexLocker locker(&m_lock);
    if (m_gate == Gate::Going)
        m_gate = Gate::StopAsked;
}

void AcquisitionRun::answerStop(bool stop) {
    QMutexLocker locker(&m_lock);
    // Gate::Stop is final: a late answer cannot set a run that is ending going again.
    if (m_gate == Gate::Asking || m_gate == Gate::StopAsked)
        m_gate = stop ? Gate::Stop : Gate::Going;
    m_answered.wakeAll();
}

bool AcquisitionRun::sheetTaken(const AcquiredPage &page) {
    {
        QMutexLocker locker(&m_lock);
        if (m_gate == Gate::Stop)
            return false;
    }
    const QString path =
        QDir(m_folder).filePath(incomingPrefix() + QUuid::createUuid().toString(QUuid::Id128) + m_suffix);
    QImage image = page.image;
    // The resolution travels with the file (the PDF and the BMP reader size pages by it).
    const int dotsPerMetre = int(std::lround(page.resolution / 0.0254));
    // 300 dots per inch become 300 / 0.0254 = 11811 dots per metre.
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QImageWriter writer(path, m_suffix == QLatin1String(".bmp") ? "bmp" : "jpg");
    writer.setQuality(90);
    if (!writer.write(image)) {
        m_writeError = writer.errorString();
        QFile::remove(path);
        return false;
    }
    emit pageReady(path, page.resolution);
    QMutexLocker locker(&m_lock);
    if (m_gate == Gate::StopAsked) {
        m_gate = Gate::Asking;
        // Emitted with m_lock held, so the slot has to run on another thread: answerStop takes the
        // same lock.
        emit stopQuestion();
        while (m_gate == Gate::Asking)
            m_answered.wait(&m_lock);
    }
    return m_gate != Gate::Stop;
}

DeviceListing::DeviceListing(Acquirer &acquirer, QObject *parent) : QObject(parent), m_acquirer(acquirer) {
    qRegisterMetaType<QList<ScanDevice>>();
}

// The thread's lambda uses this object, which therefore has to outlive it.
DeviceListing::~DeviceListing() {
    if (m_thread)
        m_thread->wait();
}

void DeviceListing::start() {
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] {
        QString error;
        const QList<ScanDevice> devices = m_acquirer.devices(&error);
        emit listed(devices, error);
    }));
    m_thread->start();
}

} // namespace vlt::scanning
