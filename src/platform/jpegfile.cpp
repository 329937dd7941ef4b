/*
 * Reads a JPEG file whole into memory, has libjpeg decode it row by row into a 24-bit image, and
 * converts that to RGB32. A fatal libjpeg error jumps back into Decode, which frees the
 * decompressor and reports Broken.
 */
#include "jpegfile.h"

#include "readfile.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

struct ErrorManager {
    // Must stay the first member: OnError casts libjpeg's pointer to it back to the whole
    // ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit not return; its default one would end the process.
void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void Quiet(j_common_ptr, int) {}

enum class Decoded { Picture, Broken, NoMemory };

Decoded Decode(const std::string& bytes, QImage& image)
{
    jpeg_decompress_struct info {};
    ErrorManager err {};
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = Quiet;
    // Set before the decompressor is created, since creating it can fail too; info starts zeroed,
    // so destroying it then is still valid.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return Decoded::Broken;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The bounds keep the image's size within an int: 16384 × 16384 × 3 is 805306368 bytes.
    if (info.output_components != 3 || info.output_width == 0 || info.output_height == 0 ||
        info.output_width > 16384 || info.output_height > 16384) {
        jpeg_destroy_decompress(&info);
        return Decoded::Broken;
    }
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    // Qt hands back no picture when its memory cannot be had.
    if (image.isNull()) {
        jpeg_destroy_decompress(&info);
        return Decoded::NoMemory;
    }
    while (info.output_scanline < info.output_height) {
        // Asked for on each row because QImage pads rows to four bytes: a width of 3 takes 12
        // bytes, not 9.
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Decoded::Picture;
}

} // namespace

std::optional<QImage> DecodeJpegFile(const std::string& fileName, int* error)
{
    int failure = 0;
    std::string bytes;
    if (!ReadFileBytes(fileName, bytes, failure, kMaxJpegFile)) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    // Declared outside the decoding, which a failure leaves by a jump.
    QImage image;
    Decoded d = Decode(bytes, image);
    if (d == Decoded::Picture) {
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            d = Decoded::NoMemory;
    }
    if (error)
        *error = d == Decoded::NoMemory ? ENOMEM : 0;
    if (d != Decoded::Picture)
        return std::nullopt;
    return image;
}

