// The product logo (logo.png) in base64, generated at build time.
#pragma once

namespace palvo {
extern const char logoPngBase64[];
}
