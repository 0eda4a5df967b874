// The demo user's vault: a few folders with a picture, a PDF and a short video, all Available.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "content/content_store.hpp"
#include "core/records.hpp"
#include "vault/demo_media.hpp"
#include "vault/processing.hpp"
#include "vault/vault_records.hpp"
#include "vault/vault_service.hpp"

namespace talvo {
namespace {

using namespace vault;

// A landscape: sky fading into a meadow, with a sun.
std::string render_demo_picture() {
  // 1200×800 RGB without alpha, 8 bits per channel, so each pixel is 3 bytes and the result is
  // saved as JPEG.
  constexpr int width = 1200;
  constexpr int height = 800;
  // unique_ptr with g_object_unref releases the pixbuf even when either throw below fires.
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(
      gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height), &g_object_unref);
  if (!pixbuf) throw std::runtime_error("cannot make the demo picture");
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  // Rows are addressed by rowstride rather than width × 3, since rows may be padded.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      guchar* p = pixels + y * stride + x * 3;
      // t runs from 0 at the top row toward 1 at the bottom and drives both gradients.
      const double t = static_cast<double>(y) / height;
      const double sun = std::hypot(x - 900.0, y - 200.0);
      // A solid disc of radius 90 around (900, 200) is the sun.
      if (sun < 90) {
        p[0] = 255, p[1] = 214, p[2] = 90;
      } else if (y < height * 0.62 + 30 * std::sin(x / 140.0)) {
        p[0] = static_cast<guchar>(90 + 120 * t), p[1] = static_cast<guchar>(160 + 60 * t), p[2] = 235;
      } else {
        p[0] = static_cast<guchar>(60 + 40 * t), p[1] = static_cast<guchar>(140 + 50 * (1 - t)), p[2] = 70;
      }
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  // No GError is requested, so a failure is known only from the return value.
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "jpeg", nullptr, "quality", "88", nullptr)) {
    throw std::runtime_error("cannot encode the demo picture");
  }
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

// A two-page document in plain PDF 1.4 with the standard Helvetica font.
std::string render_demo_pdf() {
  // Content streams for the two pages: each BT…ET block draws one line in font /F1 at the given
  // size and position.
  const char* pages[] = {
      "BT /F1 28 Tf 72 700 Td (Vaccination Record) Tj ET\n"
      "BT /F1 14 Tf 72 660 Td (Demo document of the local TALVO services.) Tj ET\n",
      "BT /F1 20 Tf 72 700 Td (Page 2) Tj ET\n"
      "BT /F1 14 Tf 72 670 Td (Influenza  2026-10-02) Tj ET\n",
  };
  // Objects are numbered by position from 1: catalog 1, page tree 2, pages 3 and 4, their streams
  // 5 and 6 appended next, and the font 7. The "N 0 R" references depend on this order.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
  };
  for (const char* page : pages) {
    // /Length is the stream's byte count, which is why the page text ends in a newline before
    // "endstream".
    objects.push_back("<< /Length " + std::to_string(std::string_view(page).size()) + " >>\nstream\n" + page +
                      "endstream");
  }
  objects.emplace_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");

  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Each object's byte offset is taken before it is written, for its entry in the
    // cross-reference table.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The table covers objects 0 to n; entry 0 is the required free entry with generation 65535.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    // Each entry is exactly 20 bytes, and the 21st holds the terminator; %010zu pads the offset to
    // ten digits.
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  // startxref gives the byte offset of the "xref" keyword recorded above.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

struct DemoFile {
  const char* folder;
  const char* name;
  const char* description;
  const char* content_type;
  std::string bytes;
  std::chrono::hours age;  // uploaded this long ago, so the sort orders have something to sort
};

}  // namespace

void seed_vault_demo(ServiceContext& context, const std::string& user_id) {
  Store& store = context.store;
  {
    Statement s = store.prepare("SELECT 1 FROM vault_categories WHERE user_id = ?1 LIMIT 1");
    s.bind(1, user_id);
    // Any folder row for the user, even a removed one, skips seeding, so the demo is not added
    // twice.
    if (s.step()) return;
  }
  const ContentStore contents(context.config.data_dir);
  const std::string now = iso8601(context.clock.now());
  // The demo bytes are rendered before the transaction, so a rendering failure throws before
  // anything is inserted.
  const DemoFile files[] = {
      {"Photos & Videos", "Family Picnic.jpg", "Summer at the lake", "image/jpeg", render_demo_picture(),
       std::chrono::hours(26)},
      {"Photos & Videos", "Bouncing Ball.webm", "", "video/webm", std::string(demo_video_webm()),
       std::chrono::hours(50)},
      {"Medical", "Vaccination Record.pdf", "Kept for school enrolment", "application/pdf", render_demo_pdf(),
       std::chrono::hours(24 * 9)},
  };

  store.transaction([&] {
    std::map<std::string, std::string> folder_ids;
    for (const char* folder : {"Identification", "Medical", "Photos & Videos"}) {
      CategoryRow category;
      category.category_id = new_record_id();
      category.user_id = user_id;
      category.name = folder;
      // Every folder is dated ten days back, older than the oldest demo file at nine days.
      category.date_created = iso8601(context.clock.now() - std::chrono::hours(24 * 10));
      category.date_changed = now;
      insert_category(store, category);
      folder_ids[folder] = category.category_id;
    }
    const std::string batch_id = new_record_id();
    for (const DemoFile& demo : files) {
      FileRow row;
      row.file_id = new_record_id();
      row.user_id = user_id;
      // at() throws if a demo file names a folder not created above.
      row.category_id = folder_ids.at(demo.folder);
      row.batch_id = batch_id;
      row.name = demo.name;
      row.description = demo.description;
      row.content_type = demo.content_type;
      row.size = static_cast<std::int64_t>(demo.bytes.size());
      row.storage_key = new_content_key();
      row.status = FileStatus::Available;
      row.contents_complete = true;
      const std::string uploaded = iso8601(context.clock.now() - demo.age);
      row.date_created = uploaded;
      row.date_uploaded = uploaded;
      row.date_processed = uploaded;
      row.date_changed = now;
      row.date_activity = now;
      contents.write_file(ContentArea::Vault, row.storage_key, demo.bytes);
      // The contents are written under the new storage key first; the row is then inserted once,
      // with has_thumbnail set from store_thumbnails.
      row.has_thumbnail = store_thumbnails(contents, row);
      insert_file(store, row);
    }
  });
}

}  // namespace talvo
