/*
 * Takes the PNG embedded in the executable through WIC into a 32-bit bitmap and blends that onto a
 * device context. The constructor runs the whole chain once: resource bytes, stream, decoder,
 * first frame, format converter, pixel copy. A failing step ends it early with bitmap_ still null,
 * which turns draw into a no-op.
 */
#include "win32window/LogoBitmap.h"

#include "win32window/ResourceIds.h"

#include <wincodec.h>

namespace palvo::win32 {

namespace {

// A view into the loaded module's memory, so nobody frees it; data stays null when the lookup
// fails.
struct ResourceBytes {
    const BYTE* data = nullptr;
    DWORD size = 0;
};

ResourceBytes logoResource() {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(PALVO_LOGO_RESOURCE), RT_RCDATA);
    if (!found)
        return {};
    const HGLOBAL loaded = LoadResource(module, found);
    if (!loaded)
        return {};
    return {static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(module, found)};
}

// The picture in the byte order and premultiplication that AlphaBlend takes, or nothing.
ComPtr<IWICFormatConverter> decodedLogo(IWICImagingFactory& factory, const ResourceBytes& png) {
    // Each raw pointer moves into a ComPtr right after its call succeeds, so an early return
    // releases whatever exists by then.
    IWICStream* rawStream = nullptr;
    if (FAILED(factory.CreateStream(&rawStream)))
        return {};
    const ComPtr<IWICStream> stream(rawStream);
    // The stream reads the resource in place, which works because that memory lasts as long as the
    // module.
    if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(png.data), png.size)))
        return {};
    IWICBitmapDecoder* rawDecoder = nullptr;
    if (FAILED(factory.CreateDecoderFromStream(stream.get(), nullptr,
                                               WICDecodeMetadataCacheOnDemand, &rawDecoder)))
        return {};
    const ComPtr<IWICBitmapDecoder> decoder(rawDecoder);
    IWICBitmapFrameDecode* rawFrame = nullptr;
    if (FAILED(decoder->GetFrame(0, &rawFrame)))
        return {};
    const ComPtr<IWICBitmapFrameDecode> frame(rawFrame);
    IWICFormatConverter* rawConverter = nullptr;
    if (FAILED(factory.CreateFormatConverter(&rawConverter)))
        return {};
    ComPtr<IWICFormatConverter> converter(rawConverter);
    if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return {};
    // The converter holds its own COM references to its source, so the local owners may go out of
    // scope here.
    return converter;
}

} // namespace

LogoBitmap::LogoBitmap() {
    const ResourceBytes png = logoResource();
    if (!png.data || png.size == 0)
        return;
    IWICImagingFactory* rawFactory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&rawFactory))))
        return;
    const ComPtr<IWICImagingFactory> factory(rawFactory);
    const ComPtr<IWICFormatConverter> pixels = decodedLogo(*factory, png);
    UINT width = 0;
    UINT height = 0;
    if (!pixels || FAILED(pixels->GetSize(&width, &height)) || width == 0 || height == 0)
        return;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height); // top-down, as WIC copies rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return;
    // Four bytes a pixel keep each row DWORD-aligned, as a DIB requires, with no padding: 229
    // pixels give 916 bytes.
    const UINT stride = width * 4;
    if (FAILED(pixels->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits))))
        return;
    // Stored only after the pixels have arrived, so a non-null bitmap_ is complete and size_
    // matches it.
    bitmap_ = std::move(bitmap);
    size_ = {static_cast<LONG>(width), static_cast<LONG>(height)};
}

void LogoBitmap::draw(HDC target, int left, int top) const noexcept {
    if (!bitmap_)
        return;
    const HDC source = CreateCompatibleDC(target);
    if (!source)
        return;
    // The previous bitmap is selected back before the context is deleted, leaving bitmap_ free to
    // be selected by the next draw.
    const HGDIOBJ previous = SelectObject(source, bitmap_.get());
    // Constant alpha 255 leaves the blending to the pixels: a premultiplied 128 with alpha 128
    // over grey 240 gives 128 + 240 * 127 / 255, about 248.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(target, left, top, size_.cx, size_.cy, source, 0, 0, size_.cx, size_.cy, blend);
    SelectObject(source, previous);
    DeleteDC(source);
}

} // namespace palvo::win32
