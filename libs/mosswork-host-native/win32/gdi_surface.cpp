/*
 * Presents software frames to a window through GDI. A memory device context holds a top-down
 * 32-bit DIB section whose pixels the caller writes through buffer(). The presenter calls set_size
 * before writing, then present_whole or present_rects, which BitBlt from the memory DC to the
 * window DC at matching coordinates. set_size swaps in a new bitmap, so any span obtained from
 * buffer() earlier no longer refers to the current bitmap.
 */
#include "mosswork-host-native/win32/gdi_surface.h"

#include <string>

namespace mosswork::win32 {
namespace {

std::string gdi_error(const char* what) { return std::string(what) + " (error " + std::to_string(GetLastError()) + ")"; }

class GdiSurface final : public FramebufferSurface {
 public:
  // The surface takes ownership of `memory` and deletes it in the destructor.
  GdiSurface(HWND window, HDC memory) : window_(window), memory_(memory) {}
  // The DC's original object is selected back first, so the bitmap is no longer selected when it
  // is deleted.
  ~GdiSurface() override {
    if (bitmap_ != nullptr) {
      SelectObject(memory_, previous_);
      DeleteObject(bitmap_);
    }
    DeleteDC(memory_);
  }

  std::expected<void, std::string> set_size(std::uint32_t width, std::uint32_t height) override {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height makes row 0 the top row, so buffer index y * width + x matches window
    // pixel (x, y).
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
      if (bitmap != nullptr) DeleteObject(bitmap);
      return std::unexpected(gdi_error("could not create the frame bitmap"));
    }
    // After the new bitmap is selected the old one is free to delete. Only the first call keeps
    // the DC's original object, which the destructor restores.
    HGDIOBJ old = SelectObject(memory_, bitmap);
    if (bitmap_ != nullptr) {
      DeleteObject(bitmap_);
    } else {
      previous_ = old;
    }
    bitmap_ = bitmap;
    // One 32-bit word per pixel. For example, 64 by 48 gives 3072 words.
    words_ = {static_cast<std::uint32_t*>(bits), std::size_t(width) * height};
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    return {};
  }

  std::span<std::uint32_t> buffer() override { return words_; }

  std::expected<void, std::string> present_whole() override {
    return present_rects(std::span<const PixelRect>(&whole_rect(), 1));
  }

  std::expected<void, std::string> present_rects(std::span<const PixelRect> rects) override {
    HDC target = GetDC(window_);
    if (target == nullptr) return std::unexpected(gdi_error("could not get the window's device context"));
    // GDI may batch its own drawing; flushing before the copy keeps it in order with the pixels
    // written directly into the DIB.
    GdiFlush();  // the DIB's bits were written directly
    bool copied = true;
    for (const PixelRect& r : rects) {
      // copied is placed after the call, so every rect is still copied after one fails; the
      // failure is reported afterwards.
      copied = BitBlt(target, r.x, r.y, r.width, r.height, memory_, r.x, r.y, SRCCOPY) && copied;
    }
    ReleaseDC(window_, target);
    if (!copied) return std::unexpected(gdi_error("could not copy the frame to the window"));
    // Clears the window's pending paint region.
    ValidateRect(window_, nullptr);
    return {};
  }

 private:
  // Stores the rect in a member, so the one-element span built from it in present_whole stays
  // valid during present_rects.
  const PixelRect& whole_rect() {
    whole_ = {0, 0, width_, height_};
    return whole_;
  }

  HWND window_;
  HDC memory_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::span<std::uint32_t> words_;
  int width_ = 0;
  int height_ = 0;
  PixelRect whole_;
};

}  // namespace

// The window DC is needed only to create a compatible memory DC and is released right away.
std::expected<std::unique_ptr<FramebufferSurface>, std::string> make_gdi_surface(HWND window) {
  HDC window_dc = GetDC(window);
  if (window_dc == nullptr) return std::unexpected(gdi_error("could not get the window's device context"));
  HDC memory = CreateCompatibleDC(window_dc);
  ReleaseDC(window, window_dc);
  if (memory == nullptr) return std::unexpected(gdi_error("could not create a memory device context"));
  return std::make_unique<GdiSurface>(window, memory);
}

}  // namespace mosswork::win32
