#!/bin/sh
# Makes the example PDF files that Orvane ships in its Samples folder from the PostScript
# drawings in tools/samples/. Run it after changing a drawing and commit its output:
#   tools/make_samples.sh [output folder]      (default: assets/Samples)
# Needs ghostscript and qpdf.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../assets/Samples"}
password=harbour
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fonts are left to the reader (the standard faces every PDF reader has), and pictures are
# compressed losslessly, so the files stay a few kilobytes.
pdf() {
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -dCompatibilityLevel=1.5 \
       -dEmbedAllFonts=false -dSubsetFonts=true \
       -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode \
       -dAutoFilterGrayImages=false -dGrayImageFilter=/FlateEncode \
       -sOutputFile="$2" "$here/samples/common.ps" "$here/samples/$1"
}

pdf welcome-letter.ps "$out/Welcome Letter.pdf"
pdf field-guide.ps "$out/Field Guide.pdf"
pdf landscape-timetable.ps "$out/Landscape Timetable.pdf"
pdf pictures.ps "$out/Pictures.pdf"

# The protected example opens with one password, as user and as owner, so it converts whichever
# of the two the converter is given.
pdf protected.ps "$work/protected.pdf"
qpdf --encrypt "$password" "$password" 256 -- "$work/protected.pdf" "$out/Protected.pdf"

ls -l "$out"
