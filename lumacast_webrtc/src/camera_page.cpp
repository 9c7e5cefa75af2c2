/*
 * Finds a request path in a fixed table and returns the matching embedded resource with its
 * content type, reading the bytes anew on each call. The request path is only compared, never
 * turned into a file name, so nothing outside the table can be reached.
 */
#include "camera_page.h"

#include <QFile>

#include <array>
#include <utility>

namespace lumacast {

const char kCameraPageHeaders[] =
    "Content-Security-Policy: default-src 'self'; img-src 'self' blob: data:; media-src 'self' blob:; "
    "connect-src 'self'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cache-Control: no-store\r\n";

namespace {

struct AssetName {
  const char* path;
  const char* resource;
  const char* contentType;
};

constexpr std::array<AssetName, 5> kAssets{{
    {"/", ":/camera_page/index.html", "text/html; charset=utf-8"},
    {"/camera.js", ":/camera_page/camera.js", "text/javascript; charset=utf-8"},
    {"/camera.css", ":/camera_page/camera.css", "text/css; charset=utf-8"},
    {"/icon.svg", ":/camera_page/icon.svg", "image/svg+xml"},
    {"/manifest.webmanifest", ":/camera_page/manifest.webmanifest", "application/manifest+json"},
}};

}  // namespace

std::optional<PageAsset> cameraPageAsset(const QByteArray& path) {
  for (const AssetName& asset : kAssets) {
    // Exact, case-sensitive match: "/index.html" finds nothing, since that page is listed as "/".
    if (path != asset.path) continue;
    QFile file(QString::fromLatin1(asset.resource));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return PageAsset{asset.contentType, file.readAll()};
  }
  return std::nullopt;
}

}  // namespace lumacast
