# Reads where the parts of a package lie inside an installer file (marker,
# header, entry count, each entry's chunks), so the tests can damage exactly
# one of them.
import struct

MARKER = b"2IDKOVAT2IDKOVAT"
HEADER_BLOCK_SIZE = 1717
ENTRY_SKIP_DATA = 0x01000000
ENTRY_MAKE_SHORTCUT = 0x00020000
STREAM_MAGIC = b"LWC\x1a"


class Chunk:
    def __init__(self, unpacked_size, stored_size, offset):
        self.unpacked_size = unpacked_size
        self.stored_size = stored_size
        self.offset = offset  # absolute file offset of its bytes

    @property
    def packed(self):
        return self.unpacked_size != self.stored_size


class Entry:
    def __init__(self, name, shortcut, chunks, size, flags):
        self.name = name  # bytes in the package's code page
        self.shortcut = shortcut
        self.chunks = chunks
        self.size = size
        self.flags = flags


class PackageLayout:
    def __init__(self, data):
        self.marker_offset = data.find(MARKER)
        if self.marker_offset < 0:
            raise ValueError("no package marker")
        self.header_offset = self._u32(data, self.marker_offset + 16)
        pos = self.header_offset
        self.signature_offset = pos
        pos += 8 + HEADER_BLOCK_SIZE
        action_count = self._u32(data, pos)
        pos += 4
        for _ in range(2 * action_count):
            pos += 4 + self._u32(data, pos)
        self.entry_count_offset = pos
        count = self._u32(data, pos)
        pos += 4
        self.entries = []
        for _ in range(count):
            name, pos = self._counted(data, pos)
            shortcut, pos = self._counted(data, pos)
            chunk_count = self._u32(data, pos)
            pos += 4
            sizes = [struct.unpack_from("<II", data, pos + 8 * i) for i in range(chunk_count)]
            pos += 8 * chunk_count
            size, _reserved, flags = struct.unpack_from("<III", data, pos)
            pos += 12
            self.entries.append(Entry(name, shortcut, [Chunk(u, s, 0) for u, s in sizes], size, flags))
        self.data_start = pos
        for entry in self.entries:
            for chunk in entry.chunks:
                chunk.offset = pos
                pos += chunk.stored_size
        self.data_end = pos

    @staticmethod
    def _u32(data, pos):
        return struct.unpack_from("<I", data, pos)[0]

    @classmethod
    def _counted(cls, data, pos):
        length = cls._u32(data, pos)
        text = data[pos + 4:pos + 4 + length].split(b"\0", 1)[0]
        return text, pos + 4 + length

    def entry(self, name):
        for entry in self.entries:
            if entry.name == name:
                return entry
        raise KeyError(name)
