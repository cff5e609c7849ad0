"""PIC pictures in Pillow: importing this module registers the format, so that
Image.open("picture.pic") reads them.

    import tovix.pillow
    from PIL import Image
    image = Image.open("picture.pic")

Palette pictures open in mode "P" with their palette, all others in "RGB", with
exactly the library's pixels (as stored: not widened; a viewer that wants the
picture as its machine showed it widens it, as `tovix -x` does). `info` holds
"comment" and "author" (text), "aspect" (pixel width, height), "position" (where
the picture stood on its screen, x and y, as the PNG output's oFFs chunk has it)
and "dpi" (the resolution the converter's BMP writer gives the picture). A damaged file raises
tovix.Error, an OSError: at Image.open for a damaged header, at load for damaged
picture data (unless ImageFile.LOAD_TRUNCATED_IMAGES is set, which keeps the rows
read and leaves the rest black)."""
from PIL import Image, ImageFile, ImagePalette

import tovix

FORMAT = "PIC"
MIME_TYPE = "image/x-x68k-pic"
_DECODER = "tovix"


def _accept(prefix):
    return prefix[:3] == b"PIC"


def _header(fp):
    """The picture from the first bytes of the file that hold its whole header: a
    header cut short by a partial read is never taken for a damaged one, as the
    read grows until the header fits or the file ends."""
    data = b""
    wanted = 4096
    while True:
        more = fp.read(wanted - len(data))
        data += more
        try:
            return tovix.from_bytes(data, name=FORMAT)
        except tovix.Error:
            if len(data) < wanted or not more:
                raise
        wanted *= 4


class PicImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "X68000 PIC picture"

    def _open(self):
        if not _accept(self.fp.read(3)):
            raise SyntaxError("not a PIC picture")
        self.fp.seek(0)
        with _header(self.fp) as picture:
            if picture.width == 0 or picture.height == 0:
                # Pillow holds no image without pixels. The rows tell whether the
                # library finds the picture damaged; if not, it is one Pillow cannot
                # hold.
                picture.read()
                raise SyntaxError("a PIC picture without pixels")
            if picture.palette is not None:
                self.mode = "P"
                self.palette = ImagePalette.raw("RGB", picture.palette)
            else:
                self.mode = "RGB"
            self._size = (picture.width, picture.height)
            self.info["comment"] = picture.comment
            self.info["author"] = picture.author
            self.info["aspect"] = picture.aspect
            self.info["position"] = picture.position
            self.info["dpi"] = picture.dpi
        self.tile = [(_DECODER, (0, 0) + self.size, 0, ())]


class PicDecoder(ImageFile.PyDecoder):
    """Decodes the whole file at once through the library: its rows as palette
    indices for mode "P", as RGB otherwise."""
    _pulls_fd = True

    def decode(self, buffer):
        width, height = self.state.xsize, self.state.ysize
        indices = self.mode == "P"
        with tovix.from_bytes(self.fd.read(), name=FORMAT) as picture:
            rows = picture.index_rows() if indices else picture.rows()
            pixels = bytearray()
            try:
                for row in rows:
                    pixels += row
            except tovix.Error as error:
                if error.code != tovix._library.ERROR_TRUNCATED or not ImageFile.LOAD_TRUNCATED_IMAGES:
                    raise
        bytes_per_row = width if indices else width * 3
        pixels += bytes(bytes_per_row * height - len(pixels))
        self.set_as_raw(bytes(pixels), "P" if indices else "RGB")
        return -1, 0


Image.register_open(FORMAT, PicImageFile, _accept)
Image.register_extension(FORMAT, ".pic")
Image.register_mime(FORMAT, MIME_TYPE)
Image.register_decoder(_DECODER, PicDecoder)
