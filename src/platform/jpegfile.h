#pragma once
// JPEG pictures decoded with libjpeg.
#include <QImage>
#include <optional>
#include <string>

std::optional<QImage> DecodeJpegFile(const std::string& fileName);
