/*
 * Compresses a bottom-up BGR picture to JPEG in memory, then puts the bytes in place of the target
 * file. Encoding comes first, so an encoder error is reported before the disk is touched. The
 * target's times and permissions are read before the commit, because the commit replaces the file
 * that carries them, and are put back afterwards. Each failure leaves through fail(), which
 * records a message if the caller gave a list.
 */
#include "core/imaging/SaveJPG.h"

#include "core/imaging/DIBSection.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace vlt::imaging {

namespace {

constexpr int JpegError = 26001;

// The base has to stay the first member: libjpeg hands back a pointer to it, and onError casts
// that to the whole structure to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return to the library. The
// jump lands in the setjmp branch of encode.
void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

// Keeps libjpeg from printing its messages to stderr.
void onMessage(j_common_ptr) {}

// The encoded file in memory; the encoder's own buffer, freed here.
struct Encoded {
    unsigned char *data = nullptr;
    unsigned long size = 0;
    // The buffer comes from malloc inside jpeg_mem_dest, so it needs free and not delete.
    ~Encoded() { std::free(data); }
};

// Encodes the picture; 0 on success, else the encoder's message code.
int encode(const cDIBSection &picture, int quality, Encoded &out) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    err.base.output_message = onMessage;
    if (setjmp(err.jump)) {
        // Since 0 means success to the caller, a message code of 0 is turned into 1.
        const int code = err.base.msg_code ? err.base.msg_code : 1;
        jpeg_destroy_compress(&cinfo);
        return code;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out.data, &out.size);
    cinfo.image_width = JDIMENSION(picture.Width());
    cinfo.image_height = JDIMENSION(picture.Height());
    cinfo.input_components = 3;
    // A libjpeg-turbo extension that accepts blue, green, red order, so rows go in without
    // swapping bytes. It must be set before jpeg_set_defaults, which derives settings from it.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation values to 255, as baseline JPEG requires.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Rows lie bottom-up: the first row written is the last in memory.
    const std::uint8_t *bits = picture.DIBSectionBitsPtr();
    const std::size_t stride = std::size_t(picture.BytesPerScanLine());
    const int height = picture.Height();
    std::vector<JSAMPROW> rows(16);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. With a height of 20, the
    // first pass sends 16 rows, from memory row 19 down to 4, and the second sends rows 3 to 0.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int first = int(cinfo.next_scanline);
        const int n = std::min(16, height - first);
        for (int i = 0; i < n; ++i)
            rows[i] = const_cast<JSAMPROW>(bits + std::size_t(height - 1 - (first + i)) * stride);
        jpeg_write_scanlines(&cinfo, rows.data(), JDIMENSION(n));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

bool fail(ImagingMessages *messages, int number, const QString &description) {
    if (messages)
        messages->append(standardError(QStringLiteral("SaveJPG"), number, description));
    return false;
}

} // namespace

bool SaveJPG(const cDIBSection &picture, const QString &path, int quality, ImagingMessages *messages) {
    if (!picture.DIBSectionBitsPtr() || picture.Width() <= 0 || picture.Height() <= 0)
        return fail(messages, 91, QStringLiteral("Object variable or With block variable not set"));

    Encoded jpeg;
    if (const int code = encode(picture, quality, jpeg); code != 0)
        return fail(messages, JpegError, QLatin1String("Failed to save to JPG ") + QString::number(code));

    const QFileInfo before(path);
    // A directory at this path does not count as an existing target.
    const bool existed = before.exists() && before.isFile();
    const QDateTime accessed = existed ? before.fileTime(QFileDevice::FileAccessTime) : QDateTime();
    const QDateTime modified = existed ? before.fileTime(QFileDevice::FileModificationTime) : QDateTime();
    const QFileDevice::Permissions permissions = existed ? before.permissions() : QFileDevice::Permissions();
    // A read-only file stays as it is, also for a user the system lets write it.
    if (existed && !(permissions & QFileDevice::WriteOwner))
        return fail(messages, 70, QStringLiteral("Permission denied"));

    QSaveFile out(path);
    // Without a temporary file, open must fail instead of writing straight into the target.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return fail(messages, 75, out.errorString());
    if (out.write(reinterpret_cast<const char *>(jpeg.data), qint64(jpeg.size)) != qint64(jpeg.size)) {
        // Taken before cancelWriting, which sets an error text of its own.
        const QString why = out.errorString();
        out.cancelWriting();
        return fail(messages, JpegError, QLatin1String("Failed to save to JPG ") + why);
    }
    if (!out.commit())
        return fail(messages, JpegError, QLatin1String("Failed to save to JPG ") + out.errorString());

    if (existed) {
        // Times first: a read-only file could not be opened afterwards.
        QFile done(path);
        // The picture is already in place here, so a failure to restore times or permissions does
        // not change the result.
        if (done.open(QIODevice::ReadWrite)) {
            done.setFileTime(accessed, QFileDevice::FileAccessTime);
            done.setFileTime(modified, QFileDevice::FileModificationTime);
            done.close();
        }
        done.setPermissions(permissions);
    }
    return true;
}

} // namespace vlt::imaging
