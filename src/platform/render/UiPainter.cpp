/*
 * Paints lists of UI commands over the framebuffer by turning them into ImGui draw calls, which
 * the OpenGL backend then submits. The painter owns a separate ImGui context; the constructor,
 * destructor and Paint each make it current for their work and put the earlier one back. Pictures
 * become textures on first use and stay cached, and text is split into lines and coloured runs
 * that are measured before they are placed. Construction, painting and destruction all call
 * OpenGL, so they need its context current.
 */
#include "platform/render/UiPainter.h"

#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/render/Picture.h"
#include "platform/render/PictureLibrary.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiDrawList.h"

namespace platform {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontPixels = 32;  // rasterised once, scaled to each text's size

ImU32 ToImGui(const Color& c) {
  // Clamps, then rounds to the nearest byte: 0.5 gives 128, and values above 1 give 255.
  auto byte = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

}  // namespace

struct UiPainter::State {
  PictureLibrary& pictures;
  ImGuiContext* context = nullptr;
  ImFont* font = nullptr;
  std::unordered_map<std::string, GLuint> textures;  // 0 remembers a picture that failed

  explicit State(PictureLibrary& library) : pictures(library) {}

  // Uploads a picture on first use and keeps it until the painter goes. Because a failure is
  // cached as well, it is not tried again, and the Picture command draws nothing for it.
  GLuint Texture(const std::string& path) {
    if (auto it = textures.find(path); it != textures.end()) return it->second;
    GLuint texture = 0;
    if (auto picture = pictures.Get(PictureAsset{path})) {
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture->Width(), picture->Height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, picture->Pixels().data());
    }
    textures[path] = texture;
    return texture;
  }

  void Text(ImDrawList& list, const UiDrawCommand& c) {
    std::vector<RichTextLine> lines;
    if (c.richText) {
      lines = RichText::Parse(c.text, c.color);
    } else {
      size_t start = 0;
      while (true) {
        // On the last line end is npos, and the huge count makes substr take the rest. Text ending
        // in a newline yields a final empty line, which counts towards the height.
        const size_t end = c.text.find('\n', start);
        RichTextLine line;
        line.runs.push_back({c.text.substr(start, end - start), c.color});
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    auto runSize = [&](const RichTextRun& run) { return run.size > 0 ? run.size : c.fontSize; };
    std::vector<float> widths, heights;
    float total = 0;
    for (const auto& line : lines) {
      float width = 0, height = c.fontSize;
      for (const auto& run : line.runs) {
        width += font->CalcTextSizeA(runSize(run), FLT_MAX, 0, run.text.c_str()).x;
        height = std::max(height, runSize(run));
      }
      widths.push_back(width);
      // Line spacing is 1.15 times the tallest run, or the command's font size if that is larger:
      // size 20 gives 23.
      heights.push_back(height * 1.15f);
      total += heights.back();
    }
    // Alignment values run row by row, three to a row: 5 is column 2 of row 1, so right-aligned
    // and vertically centred.
    const int column = static_cast<int>(c.alignment) % 3, row = static_cast<int>(c.alignment) / 3;
    float y = c.rect.y + (row == 0 ? 0 : row == 1 ? (c.rect.height - total) * 0.5f : c.rect.height - total);
    for (size_t i = 0; i < lines.size(); ++i) {
      float x = c.rect.x + (column == 0   ? 0
                            : column == 1 ? (c.rect.width - widths[i]) * 0.5f
                                          : c.rect.width - widths[i]);
      for (const auto& run : lines[i].runs) {
        const float size = runSize(run);
        // Runs share a baseline at the bottom of the line.
        list.AddText(font, size, ImVec2(x, y + heights[i] / 1.15f - size), ToImGui(run.color),
                     run.text.c_str());
        x += font->CalcTextSizeA(size, FLT_MAX, 0, run.text.c_str()).x;
      }
      y += heights[i];
    }
  }
};

UiPainter::UiPainter(PictureLibrary& pictures) : state_(std::make_unique<State>(pictures)) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  state_->context = ImGui::CreateContext();
  // The backend keeps its data in the current context, so this one must be set before the backend
  // is initialised.
  ImGui::SetCurrentContext(state_->context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  std::error_code missing;
  if (std::filesystem::exists(kFontFile, missing)) {
    ImFontConfig config;
    config.OversampleH = 2;
    state_->font =
        io.Fonts->AddFontFromFileTTF(kFontFile, kFontPixels, &config, io.Fonts->GetGlyphRangesDefault());
  }
  if (!state_->font) {
    Log::Warning("The bundled font is missing; texts use the built-in one");
    state_->font = io.Fonts->AddFontDefault();
  }
  ImGui_ImplOpenGL3_Init("#version 330 core");
  ImGui::SetCurrentContext(previous);
}

UiPainter::~UiPainter() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(state_->context);
  for (auto& [path, texture] : state_->textures)
    if (texture) glDeleteTextures(1, &texture);
  // The backend must shut down while its context still exists and is current.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(state_->context);
  // If the painter's own context was the current one, putting it back would leave ImGui pointing
  // at destroyed memory.
  ImGui::SetCurrentContext(previous == state_->context ? nullptr : previous);
}

void UiPainter::Paint(const std::vector<const UiDrawList*>& lists, Vector2 screen, Vector2 framebuffer,
                      float seconds) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(state_->context);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(screen.x, screen.y);
  io.DisplayFramebufferScale =
      ImVec2(screen.x > 0 ? framebuffer.x / screen.x : 1, screen.y > 0 ? framebuffer.y / screen.y : 1);
  // ImGui expects a positive frame time, so a paint with 0 elapsed seconds still passes a small
  // one.
  io.DeltaTime = std::max(seconds, 1e-4f);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  // The background list covers the display without needing a window. Commands land in it in order,
  // so later lists paint over earlier ones.
  ImDrawList& draw = *ImGui::GetBackgroundDrawList();
  int clips = 0;
  for (const UiDrawList* list : lists) {
    for (const UiDrawCommand& c : list->Commands()) {
      const ImVec2 min(c.rect.XMin(), c.rect.YMin()), max(c.rect.XMax(), c.rect.YMax());
      switch (c.kind) {
        case UiDrawKind::Rect:
          draw.AddRectFilled(min, max, ToImGui(c.color));
          break;
        case UiDrawKind::Outline:
          draw.AddRect(min, max, ToImGui(c.color), 0, 0, c.thickness);
          break;
        case UiDrawKind::Picture:
          if (GLuint texture = state_->Texture(c.picture))
            draw.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), min, max,
                          ImVec2(0, 0), ImVec2(1, 1), ToImGui(c.color));
          break;
        case UiDrawKind::Text:
          state_->Text(draw, c);
          break;
        case UiDrawKind::Circle:
          // The circle is centred in the rectangle and its diameter is the shorter side, so it
          // stays round in an oblong one.
          draw.AddCircleFilled(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f),
                               std::min(c.rect.width, c.rect.height) * 0.5f, ToImGui(c.color), 32);
          break;
        case UiDrawKind::PushClip:
          // The true argument intersects with the current clip, so a nested area can only shrink
          // it.
          draw.PushClipRect(min, max, true);
          ++clips;
          break;
        case UiDrawKind::PopClip:
          // A PopClip without a matching push is ignored; popping then would remove a clip this
          // loop did not add.
          if (clips > 0) {
            draw.PopClipRect();
            --clips;
          }
          break;
      }
    }
    // Closes the clips a list left open, so they do not cut the next list.
    for (; clips > 0; --clips) draw.PopClipRect();
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  ImGui::SetCurrentContext(previous);
}

}  // namespace platform
