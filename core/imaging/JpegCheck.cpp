#include "core/imaging/JpegCheck.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

namespace vlt::imaging {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

// Only the warnings that mean coded data are missing are counted, nothing
// is printed: a picture cut short runs into a marker or the end of the data
// before its last line. Bytes left over before a marker are not a cut.
void onMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:  // premature end of data segment
    case JWRN_JPEG_EOF:    // premature end of JPEG file
    case JWRN_MUST_RESYNC: // a marker found where coded data should be
        ++info->err->num_warnings;
        break;
    default:
        break;
    }
}

void onOutput(j_common_ptr) {}

} // namespace

bool JpegDecodesWithoutWarning(const QByteArray &data) {
    if (data.size() < 4)
        return false;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    errors.base.output_message = onOutput;
    // Kept outside the jump: after a longjmp only volatile or untouched locals are sure.
    std::vector<JSAMPLE> row;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Every coded byte is still read at an eighth of the size: only the
    // pixels are spared.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&info);
    row.resize(size_t(info.output_width) * size_t(info.output_components));
    JSAMPROW rows[1] = {row.data()};
    while (info.output_scanline < info.output_height)
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
    const bool whole = info.output_scanline == info.output_height;
    jpeg_finish_decompress(&info);
    const bool clean = errors.base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return whole && clean;
}

} // namespace vlt::imaging
