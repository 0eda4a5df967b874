#!/usr/bin/env bash
# Regenerates the media-type samples in this folder from local tools: ImageMagick (/usr/bin/convert,
# with its HEIC/AVIF delegates), ffmpeg, Debian's python3 with fonttools, and plain text. Each file is
# a few KB. usage: host/tests/media-samples/generate.sh
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Pictures: an 8x8 gradient.
/usr/bin/convert -size 8x8 gradient:red-blue "$tmp/source.png"
for ext in png jpg gif webp heic avif tiff bmp ico; do
  /usr/bin/convert "$tmp/source.png" -strip "picture.$ext"
done
cp picture.heic heic-photo-named.jpg   # what a phone upload with a wrong name looks like

# Sound and film: a tenth of a second of a tone, and 16x16 frames.
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
tone=(-f lavfi -i "sine=frequency=440:duration=0.1:sample_rate=8000")
frames=(-f lavfi -i "testsrc=size=16x16:rate=5:duration=0.2")
ff "${tone[@]}" -c:a aac -b:a 16k sound.m4a
ff "${tone[@]}" -c:a libmp3lame -b:a 8k sound.mp3
ff "${tone[@]}" -c:a libmp3lame -b:a 8k -write_xing 0 -id3v2_version 0 sound-no-tag.mp3
ff "${tone[@]}" -c:a libvorbis sound.ogg
ff "${tone[@]}" -c:a libopus sound.opus
ff "${tone[@]}" -c:a flac sound.flac
ff "${tone[@]}" -c:a pcm_u8 sound.wav
ff "${frames[@]}" -c:v libx264 -pix_fmt yuv420p film.mp4
ff "${frames[@]}" -c:v libx264 -pix_fmt yuv420p film.mov
ff "${frames[@]}" -c:v libvpx -b:v 20k film.webm
ff "${frames[@]}" -c:v h263 -s 128x96 film.3gp
ff "${frames[@]}" -c:v mpeg4 film.avi
ff "${frames[@]}" -c:v libx264 -pix_fmt yuv420p film.mkv

# Documents, as the office suites write them (the parts the formats require), and a font.
"$py" - <<'PY'
import zipfile

def ooxml(path, content_type, folder, part, xml):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   f'<Override PartName="/{folder}/{part}" ContentType="{content_type}"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="{folder}/{part}"/></Relationships>')
        z.writestr(f"{folder}/{part}", xml)

ooxml("document.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", "word", "document.xml",
      '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>Hello</w:t></w:r></w:p></w:body></w:document>')
ooxml("sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml", "xl", "workbook.xml",
      '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>')
ooxml("slides.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml", "ppt", "presentation.xml",
      '<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"/>')

def odf(path, media_type):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), media_type, compress_type=zipfile.ZIP_STORED)
        z.writestr("content.xml", '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"/>',
                   compress_type=zipfile.ZIP_DEFLATED)

odf("document.odt", "application/vnd.oasis.opendocument.text")
odf("sheet.ods", "application/vnd.oasis.opendocument.spreadsheet")

with zipfile.ZipFile("archive.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("notes.txt", "a zipped note\n")

# A one-page PDF with a correct cross-reference table.
objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] >>"]
pdf = bytearray(b"%PDF-1.4\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n%s\nendobj\n" % (number, body)
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open("document.pdf", "wb").write(pdf)

from fontTools import subset
from fontTools.ttLib import TTFont
options = subset.Options()
options.layout_features = []
options.name_IDs = [1, 2]
options.notdef_outline = True
font = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
subsetter = subset.Subsetter(options)
subsetter.populate(text="A")
subsetter.subset(font)
font.save("font.ttf")
font.flavor = "woff"
font.save("font.woff")
font.flavor = "woff2"
font.save("font.woff2")
PY

# Text.
printf 'name,amount\nrent,950\n' > table.csv
printf 'true,false\ntrue,true\n' > true-first.csv
printf 'true story: the tables turned\n' > true-first.txt
printf 'plain notes\n' > notes.txt
printf '# Title\n\nSome *notes*.\n' > notes.md
printf '{"ok":true}\n' > data.json
printf '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>\n' > picture.svg
