// Starts Debian's Chromium (or the one PALVO_CHROMIUM names) headless through playwright-core,
// with the browser settings of a user who opens the archive from disk.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

// playwright-core lives in the build folder, not beside these scripts; require() finds it
// through NODE_PATH, which tests/browser/node-run sets.
const require = createRequire(import.meta.url);

// No file-access flags: pages must work under the browser's own rules for file: URLs.
const chromiumFlags = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
];

export const phone = {
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
};
export const desktop = { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 };

export function findChromium() {
    const named = process.env.PALVO_CHROMIUM;
    if (named) {
        if (!isExecutable(named))
            throw new Error(`PALVO_CHROMIUM="${named}" is not an executable file`);
        return named;
    }
    for (const folder of (process.env.PATH ?? '').split(path.delimiter).filter(Boolean)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(folder, name);
            if (isExecutable(candidate)) return candidate;
        }
    }
    throw new Error("no Chromium found: install Debian's chromium or set PALVO_CHROMIUM");
}

function isExecutable(file) {
    try {
        fs.accessSync(file, fs.constants.X_OK);
        return fs.statSync(file).isFile();
    } catch {
        return false;
    }
}

// playwright gives every launch a fresh temporary profile (--user-data-dir) and removes it on
// close. Chromium's sandbox cannot start as root, so only root runs without it.
export async function launchChromium() {
    const { chromium } = require('playwright-core');
    return chromium.launch({
        executablePath: findChromium(),
        headless: true,
        chromiumSandbox: process.getuid?.() !== 0,
        args: chromiumFlags,
    });
}
