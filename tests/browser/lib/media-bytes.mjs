// Small PNG and WAV files written byte by byte, so that the tests need no binary fixtures.
import zlib from 'node:zlib';

function pngChunk(type, data) {
    const chunk = Buffer.alloc(12 + data.length);
    chunk.writeUInt32BE(data.length, 0);
    chunk.write(type, 4, 'latin1');
    data.copy(chunk, 8);
    chunk.writeUInt32BE(zlib.crc32(chunk.subarray(4, 8 + data.length)), 8 + data.length);
    return chunk;
}

// An 8-bit RGB PNG; colour(x, y) gives [r, g, b].
export function pngBytes(width, height, colour) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 2, 0, 0, 0], 8);
    const rows = Buffer.alloc(height * (1 + 3 * width));
    for (let y = 0; y < height; ++y) {
        const start = y * (1 + 3 * width);
        for (let x = 0; x < width; ++x) rows.set(colour(x, y), start + 1 + 3 * x);
    }
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        pngChunk('IHDR', header),
        pngChunk('IDAT', zlib.deflateSync(rows)),
        pngChunk('IEND', Buffer.alloc(0)),
    ]);
}

// A picture of an evening sky over the sea with a low sun.
export function picture(width, height) {
    return pngBytes(width, height, (x, y) => {
        const horizon = Math.round(height * 0.62);
        const sun = Math.hypot(x - width * 0.7, y - horizon + height * 0.12) < height * 0.11;
        if (sun) return [255, 214, 120];
        const t = y / horizon;
        return y < horizon
            ? [Math.round(40 + 200 * t), Math.round(60 + 80 * t), Math.round(140 - 40 * t)]
            : [20, 50, 90];
    });
}

// PCM WAV, 16-bit mono: a tone of the given frequency, faded in and out.
export function wavBytes(seconds, frequency, sampleRate = 8000) {
    const samples = Math.round(seconds * sampleRate);
    const bytes = Buffer.alloc(44 + 2 * samples);
    bytes.write('RIFF', 0, 'latin1');
    bytes.writeUInt32LE(36 + 2 * samples, 4);
    bytes.write('WAVEfmt ', 8, 'latin1');
    bytes.writeUInt32LE(16, 16);
    bytes.writeUInt16LE(1, 20);
    bytes.writeUInt16LE(1, 22);
    bytes.writeUInt32LE(sampleRate, 24);
    bytes.writeUInt32LE(2 * sampleRate, 28);
    bytes.writeUInt16LE(2, 32);
    bytes.writeUInt16LE(16, 34);
    bytes.write('data', 36, 'latin1');
    bytes.writeUInt32LE(2 * samples, 40);
    for (let i = 0; i < samples; ++i) {
        const fade = Math.min(1, i / 400, (samples - i) / 400);
        bytes.writeInt16LE(
            Math.round(12000 * fade * Math.sin((2 * Math.PI * frequency * i) / sampleRate)),
            44 + 2 * i,
        );
    }
    return bytes;
}
