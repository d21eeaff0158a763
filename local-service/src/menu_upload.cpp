/*
 * Checks an uploaded menu photo with its text fields and passes them to world.prepareMenu. The
 * first check that fails sends its error and ends the request, so prepareMenu sees only a
 * non-empty project id and an image of accepted type, size and signature. The value of the menu
 * type is not checked here. prepareMenu receives the photo's name, type and size, not its bytes.
 */
#include "menu_upload.hpp"

#include "ascii.hpp"
#include "replies.hpp"

#include <algorithm>
#include <optional>

namespace rirozu::local {
namespace {

constexpr std::size_t kMaxImage = 8 * 1024 * 1024;

std::string mediaTypeOf(const std::string& contentType) {
  // "image/png; name=a" is cut at the semicolon. Without one, find returns npos and substr keeps
  // the whole text.
  std::string type = lowerAscii(contentType.substr(0, contentType.find(';')));
  type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
  return type;
}

// Whether the bytes start with the signature of the declared image type.
bool looksLike(const std::string& mediaType, const std::string& bytes) {
  // rfind with position 0 tests the start of the bytes only and does not search the rest.
  if (mediaType == "image/png") return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
  if (mediaType == "image/jpeg") return bytes.size() >= 3 && bytes.compare(0, 3, "\xff\xd8\xff") == 0;
  // WebP is a RIFF container. Bytes 4 to 7 hold a length that varies by file, so they are skipped.
  if (mediaType == "image/webp")
    return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0;
  return false;
}

}  // namespace

void answerMenuUpload(World& world, const Body& body, httplib::Response& res, const std::string& account) {
  if (!body.multipart) return sendError(res, 415, "unsupported_media_type", "Send the menu as multipart/form-data.");
  const auto text = [&](const char* name) -> std::optional<std::string> {
    const auto* part = body.part(name);
    // A part with a filename is a file, so it counts as missing when a text field is wanted. The
    // image check below asks for the reverse.
    if (!part || !part->filename.empty()) return std::nullopt;
    return part->content;
  };
  const auto projectId = text("projectId");
  const auto menuType = text("menuType");
  if (!projectId || projectId->empty()) return sendError(res, 422, "invalid_project", "The projectId part is missing.");
  if (!menuType) return sendError(res, 422, "invalid_menu_type", "The menuType part is missing.");
  const auto* image = body.part("image");
  if (!image || image->filename.empty())
    return sendError(res, 422, "missing_image", "Attach a photo of the menu as the file part image.");
  const std::string type = mediaTypeOf(image->content_type);
  if (type != "image/jpeg" && type != "image/png" && type != "image/webp")
    return sendError(res, 415, "unsupported_image", "The photo must be a JPEG, PNG or WebP image.");
  // A photo of exactly 8388608 bytes still passes.
  if (image->content.size() > kMaxImage)
    return sendError(res, 413, "image_too_large", "The photo is larger than 8 MB.");
  // Tested before the signature, so an empty file gets its own message.
  if (image->content.empty()) return sendError(res, 422, "empty_image", "The photo is empty.");
  if (!looksLike(type, image->content))
    return sendError(res, 422, "invalid_image", "The file is not a readable " + type + " image.");
  sendJson(res, world.prepareMenu(account, {*projectId, *menuType, text("sourceText").value_or(""), image->filename,
                                            type, image->content.size()}));
}

}  // namespace rirozu::local
