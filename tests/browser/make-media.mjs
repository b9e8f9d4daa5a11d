// Writes attachments that really show and play in a browser, for test stores and sample
// archives: make-media.mjs FOLDER writes FOLDER/bilde.png, FOLDER/lyd.wav and FOLDER/video.webm.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium } from './lib/chromium.mjs';
import { picture, wavBytes } from './lib/media-bytes.mjs';

export const mediaFiles = { picture: 'bilde.png', sound: 'lyd.wav', video: 'video.webm' };

// Chromium records a canvas animation with MediaRecorder: a WebM (VP8) file as a phone's
// browser would make it, without a video tool on the machine.
async function recordWebm(seconds) {
    const browser = await launchChromium();
    try {
        const tab = await browser.newPage();
        await tab.goto('about:blank');
        const base64 = await tab.evaluate(async (milliseconds) => {
            const canvas = document.createElement('canvas');
            canvas.width = 320;
            canvas.height = 180;
            document.body.append(canvas);
            const drawing = canvas.getContext('2d');
            const recorder = new MediaRecorder(canvas.captureStream(25), {
                mimeType: 'video/webm;codecs=vp8',
            });
            const pieces = [];
            recorder.ondataavailable = (event) => pieces.push(event.data);
            const start = performance.now();
            const draw = () => {
                const t = (performance.now() - start) / milliseconds;
                drawing.fillStyle = `hsl(${Math.round(220 - 180 * t)}, 70%, 45%)`;
                drawing.fillRect(0, 0, 320, 180);
                drawing.fillStyle = '#ffd678';
                drawing.beginPath();
                drawing.arc(40 + 240 * t, 120 - 60 * Math.sin(Math.PI * t), 18, 0, 2 * Math.PI);
                drawing.fill();
            };
            draw();
            const timer = setInterval(draw, 40);
            const stopped = new Promise((resolve) => (recorder.onstop = resolve));
            recorder.start();
            await new Promise((resolve) => setTimeout(resolve, milliseconds));
            recorder.stop();
            await stopped;
            clearInterval(timer);
            const bytes = new Uint8Array(await new Blob(pieces).arrayBuffer());
            let text = '';
            for (let i = 0; i < bytes.length; i += 0x8000)
                text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
            return btoa(text);
        }, seconds * 1000);
        return Buffer.from(base64, 'base64');
    } finally {
        await browser.close();
    }
}

export async function makeMedia(folder) {
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, mediaFiles.picture), picture(480, 320));
    fs.writeFileSync(path.join(folder, mediaFiles.sound), wavBytes(1.5, 440));
    fs.writeFileSync(path.join(folder, mediaFiles.video), await recordWebm(2));
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
    if (process.argv.length !== 3) {
        console.error('usage: make-media.mjs FOLDER');
        process.exit(2);
    }
    makeMedia(process.argv[2]).catch((error) => {
        console.error(`make-media: ${error.message}`);
        process.exit(1);
    });
}
