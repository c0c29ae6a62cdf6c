/*
 * Lists scanners and their modes and scans pages through libsane. Each public call takes the
 * process-wide lock, opens a SANE session of its own and closes it on every way out, so no device
 * stays open between calls. A scan sets the options, reads back the resolution, then for each
 * sheet starts, reads to the end of the frame, converts the bytes to an image and hands it to the
 * caller's function. Only an accepted document feeder makes it go on to another sheet.
 */
#include "core/scanning/SaneAcquirer.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <cstring>

namespace vlt::scanning {

namespace {

// libsane keeps its backends in process state: one user at a time.
QMutex &saneLock() {
    static QMutex lock;
    return lock;
}

// Owns one sane_init and at most one open device. The options are looked up by name on each use,
// because setting one may change which others are active.
class SaneSession {
public:
    SaneSession() { m_status = sane_init(nullptr, nullptr); }
    // The order is fixed by SANE: cancel the scan, close the handle, then exit. The cancel is
    // needed on every early return from acquire, which leaves a started scan or a feeder batch
    // behind.
    ~SaneSession() {
        if (m_handle) {
            sane_cancel(m_handle);
            sane_close(m_handle);
        }
        if (m_status == SANE_STATUS_GOOD)
            sane_exit();
    }
    SaneSession(const SaneSession &) = delete;
    SaneSession &operator=(const SaneSession &) = delete;
    bool ok() const { return m_status == SANE_STATUS_GOOD; }
    SANE_Status status() const { return m_status; }
    SANE_Status open(const QString &device) { return sane_open(device.toUtf8().constData(), &m_handle); }
    SANE_Handle handle() const { return m_handle; }

    // Walks the descriptors until SANE returns null past the last one. An option that exists but
    // is inactive counts as absent, since it can be neither read nor set.
    int option(const char *name) const {
        // Option 0 holds the number of options and has no use here.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i);
            if (!d)
                return -1;
            if (d->name && std::strcmp(d->name, name) == 0)
                return SANE_OPTION_IS_ACTIVE(d->cap) ? i : -1;
        }
    }
    QStringList choices(const char *name) const {
        QStringList list;
        const int i = option(name);
        if (i < 0)
            return list;
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i);
        // Only a list of strings is read; an option with another type or constraint gives an empty
        // list, as a missing one does.
        if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const *s = d->constraint.string_list; *s; ++s)
                list << QString::fromUtf8(*s);
        return list;
    }
    bool setText(const char *name, const QString &value) {
        const int i = option(name);
        if (i < 0)
            return false;
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i);
        QByteArray buffer = value.toUtf8();
        // SANE expects a buffer of the option's full size, which the backend may also write into.
        // With a size of 10, "Gray" is padded with zeros to 10 bytes; a longer value still gets
        // its closing zero.
        buffer.resize(qMax<qsizetype>(d->size, buffer.size() + 1), '\0');
        return sane_control_option(m_handle, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) ==
               SANE_STATUS_GOOD;
    }
    bool setNumber(const char *name, int value) {
        const int i = option(name);
        if (i < 0)
            return false;
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i);
        // Some devices declare the resolution as a 16.16 fixed-point number: 300 is then sent as
        // 300 * 65536.
        SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : value;
        return sane_control_option(m_handle, i, SANE_ACTION_SET_VALUE, &word, nullptr) == SANE_STATUS_GOOD;
    }
    // Below 1, or unreadable: 100.
    int resolution() const {
        const int i = option(SANE_NAME_SCAN_RESOLUTION);
        if (i < 0)
            return 100;
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i);
        // A smaller value could not fill the word copied below.
        if (d->size < int(sizeof(SANE_Word)))
            return 100;
        // The buffer follows the option's size, as an option may hold several words; only the
        // first is used.
        QByteArray buffer(d->size, '\0');
        if (sane_control_option(m_handle, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
            SANE_STATUS_GOOD)
            return 100;
        SANE_Word word;
        std::memcpy(&word, buffer.constData(), sizeof word);
        // Adding 0.5 rounds a fixed-point value to the nearest whole one, so 299.99 is read as
        // 300.
        const int dpi = d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(word) + 0.5) : int(word);
        return dpi < 1 ? 100 : dpi;
    }

private:
    SANE_Status m_status;
    SANE_Handle m_handle = nullptr;
};

QString describe(SANE_Status status) {
    return QString::fromUtf8(sane_strstatus(status));
}

AcquireResult failed(SANE_Status status) {
    return {AcquireEnd::Failed, int(status), describe(status)};
}

// One sample of a row as 8 bits (16-bit samples come in the machine's order).
inline uchar sample(const uchar *row, int index, int depth) {
    // The high byte is kept: 0xABCD becomes 0xAB. It is copied out with memcpy because the row
    // need not be aligned for 16-bit reads.
    if (depth == 16) {
        quint16 v;
        std::memcpy(&v, row + 2 * index, 2);
        return uchar(v >> 8);
    }
    // The leftmost pixel is the highest bit: index 10 is in byte 1 under the mask 0x20.
    if (depth == 1)
        return (row[index / 8] & (0x80 >> (index % 8))) ? 0 : 255; // a set bit is black
    return row[index];
}

// Builds the picture from the bytes actually received, in 8-bit gray or 8 bits for each colour.
// Null when the measures are not positive, no full row arrived or the image cannot be allocated.
QImage toImage(const SANE_Parameters &p, const QByteArray &data) {
    const int width = p.pixels_per_line;
    const int bpl = p.bytes_per_line;
    if (width <= 0 || bpl <= 0)
        return {};
    // A partial last row is dropped: 1050 bytes at 100 a line make 10 rows.
    const int lines = int(data.size() / bpl); // also when the device did not know the height
    if (lines <= 0)
        return {};
    const bool rgb = p.format == SANE_FRAME_RGB;
    QImage image(width, lines, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    for (int y = 0; y < lines; ++y) {
        // Rows are found by the device's bytes per line, which may include padding; the image has
        // row padding of its own, hence scanLine.
        const uchar *row = bytes + qsizetype(y) * bpl;
        uchar *out = image.scanLine(y);
        if (!rgb && p.depth == 8)
            std::memcpy(out, row, size_t(width));
        else
            for (int x = 0; x < width * (rgb ? 3 : 1); ++x)
                out[x] = sample(row, x, p.depth);
    }
    return image;
}

} // namespace

QList<ScanDevice> SaneAcquirer::devices(QString *error) {
    // Taken before the session is made, and so released after it: sane_exit also runs under the
    // lock.
    QMutexLocker locker(&saneLock());
    QList<ScanDevice> list;
    SaneSession session;
    if (!session.ok()) {
        if (error)
            *error = describe(session.status());
        return list;
    }
    const SANE_Device **found = nullptr;
    // SANE_FALSE asks for network scanners too, not just the local ones.
    const SANE_Status status = sane_get_devices(&found, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) {
        if (error)
            *error = describe(status);
        return list;
    }
    // The array belongs to SANE and does not outlive the session, so the texts are copied here. An
    // empty list with *error untouched means that no scanner was found.
    for (const SANE_Device **d = found; d && *d; ++d)
        list.append({QString::fromUtf8((*d)->name),
                     (QString::fromUtf8((*d)->vendor) + QLatin1Char(' ') + QString::fromUtf8((*d)->model))
                         .trimmed()});
    return list;
}

// An empty list stands both for a device that could not be opened and for one that offers no
// modes.
QStringList SaneAcquirer::modes(const QString &device) {
    QMutexLocker locker(&saneLock());
    SaneSession session;
    if (!session.ok() || session.open(device) != SANE_STATUS_GOOD)
        return {};
    return session.choices(SANE_NAME_SCAN_MODE);
}

AcquireResult SaneAcquirer::acquire(const ScanSettings &settings,
                                    const std::function<bool(const AcquiredPage &)> &onPage) {
    // Held for the whole scan, calls to onPage included. The mutex is not recursive, so onPage
    // must not call back into this class on the same thread, or it would wait forever.
    QMutexLocker locker(&saneLock());
    SaneSession session;
    if (!session.ok())
        return failed(session.status());
    if (const SANE_Status s = session.open(settings.device); s != SANE_STATUS_GOOD)
        return failed(s);
    // Options the device refuses keep its own values.
    if (!settings.mode.isEmpty() && session.choices(SANE_NAME_SCAN_MODE).contains(settings.mode))
        session.setText(SANE_NAME_SCAN_MODE, settings.mode);
    if (settings.resolution > 0)
        session.setNumber(SANE_NAME_SCAN_RESOLUTION, settings.resolution);
    bool feeder = false;
    if (settings.feeder) {
        for (const QString &source : session.choices(SANE_NAME_SCAN_SOURCE)) {
            if (source.contains(QLatin1String("ADF"), Qt::CaseInsensitive) ||
                source.contains(QLatin1String("feeder"), Qt::CaseInsensitive)) {
                // The first matching source is taken. If the device refuses it, feeder stays false
                // and a single sheet is scanned from whatever source is set.
                feeder = session.setText(SANE_NAME_SCAN_SOURCE, source);
                break;
            }
        }
    }
    // Read back after all the options are set, since a device may round the value asked for; the
    // pages carry the resolution really in use.
    const int dpi = session.resolution();
    QByteArray buffer(64 * 1024, '\0');
    for (;;) {
        SANE_Status s = sane_start(session.handle());
        // This is how a feeder scan normally ends, after its last sheet; it is also the answer
        // when the feeder was empty from the start.
        if (s == SANE_STATUS_NO_DOCS)
            return {AcquireEnd::FeederEmpty, 0, {}};
        if (s == SANE_STATUS_CANCELLED)
            return {AcquireEnd::Cancelled, 0, {}};
        if (s != SANE_STATUS_GOOD)
            return failed(s);
        // The parameters are certain only after sane_start; before it they are an estimate.
        SANE_Parameters p;
        if ((s = sane_get_parameters(session.handle(), &p)) != SANE_STATUS_GOOD)
            return failed(s);
        if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB)
            return failed(SANE_STATUS_UNSUPPORTED); // three-pass colour
        QByteArray data;
        // The device may not know the height and give -1 lines. The data then simply grows as it
        // is read.
        if (p.lines > 0 && p.bytes_per_line > 0)
            data.reserve(qsizetype(p.lines) * p.bytes_per_line);
        bool first = true;
        for (;;) {
            SANE_Int got = 0;
            s = sane_read(session.handle(), reinterpret_cast<SANE_Byte *>(buffer.data()),
                          SANE_Int(buffer.size()), &got);
            if (s == SANE_STATUS_EOF)
                break;
            // The feeder may be reported empty only at the first read. After a good read the same
            // status is a failure, and the sheet begun is not delivered.
            if (s == SANE_STATUS_NO_DOCS && first)
                return {AcquireEnd::FeederEmpty, 0, {}};
            if (s == SANE_STATUS_CANCELLED)
                return {AcquireEnd::Cancelled, 0, {}};
            if (s != SANE_STATUS_GOOD)
                return failed(s);
            // A read may return fewer bytes than asked, so only the count in got is valid.
            data.append(buffer.constData(), got);
            first = false;
        }
        const QImage image = toImage(p, data);
        if (image.isNull())
            return failed(SANE_STATUS_IO_ERROR);
        // The pages already handed over remain with the caller; false only keeps the next sheet
        // from being started.
        if (!onPage({image, dpi}))
            return {AcquireEnd::Stopped, 0, {}};
        if (!feeder)
            return {AcquireEnd::Done, 0, {}};
    }
}

} // namespace vlt::scanning
