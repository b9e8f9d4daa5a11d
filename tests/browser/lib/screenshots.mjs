// Screenshots of the overview and of the first conversation's first part, on a desktop screen
// and on a phone, as the README and the manual show them.
import fs from 'node:fs';
import path from 'node:path';
import { desktop, phone } from './chromium.mjs';
import { archivePathOf, pageUrl } from './links.mjs';

export async function takeScreenshots(browser, root, folder) {
    fs.mkdirSync(folder, { recursive: true });
    const written = [];
    for (const device of [desktop, phone]) {
        const context = await browser.newContext(device);
        const tab = await context.newPage();
        try {
            const size = `${device.viewport.width}x${device.viewport.height}`;
            await tab.goto(pageUrl(root, 'index.htm'), { waitUntil: 'load' });
            const firstPart = await tab.evaluate(
                () => document.querySelector('.samtale a[href]')?.href ?? null,
            );
            await capture(tab, path.join(folder, `overview-${size}.png`));
            written.push(`overview-${size}.png`);
            if (firstPart === null) continue;
            await tab.goto(firstPart, { waitUntil: 'load' });
            await capture(tab, path.join(folder, `part-${size}.png`));
            written.push(`part-${size}.png (${archivePathOf(root, firstPart)})`);
        } finally {
            await context.close();
        }
    }
    return written;
}

// Waits for the fonts and for the pictures in view, so that none shows half loaded.
async function capture(tab, file) {
    await tab.evaluate(async () => {
        await document.fonts.ready;
        const inView = [...document.images].filter(
            (image) => image.getBoundingClientRect().top < window.innerHeight,
        );
        await Promise.all(inView.map((image) => image.decode().catch(() => {})));
    });
    await tab.screenshot({ path: file, animations: 'disabled' });
}
