// The browser camera page the signalling server serves at "/" with its assets, compiled in as Qt
// resources, and the response headers they all go out with. Any thread.
#pragma once

#include <QByteArray>

#include <optional>

namespace lumacast {

struct PageAsset {
  QByteArray contentType;
  QByteArray body;
};

// The asset a GET of `path` answers with; none for a path that is not part of the page.
std::optional<PageAsset> cameraPageAsset(const QByteArray& path);

// Header lines (each ending in CRLF) for every page response: the page and its assets come from
// this receiver alone, run no inline code and are never cached or referred onwards.
extern const char kCameraPageHeaders[];

}  // namespace lumacast
