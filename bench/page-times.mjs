// Times pages of an archive in headless Chromium as a reader opens them from the disk: the
// overview and the largest part pages, each from navigation start to the load event and to
// its last message shown. For bench/archive; prints one line per page and the slowest part.
//   node-run MODULES bench/page-times.mjs ARCHIVE [PARTS]
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { desktop, launchChromium } from '../tests/browser/lib/chromium.mjs';

const [archive, count = '20'] = process.argv.slice(2);
if (!archive) {
    console.error('usage: page-times.mjs ARCHIVE [PARTS]');
    process.exit(2);
}

function partPages(folder) {
    const pages = [];
    for (const conversation of fs.readdirSync(folder)) {
        for (const name of fs.readdirSync(path.join(folder, conversation))) {
            const file = path.join(folder, conversation, name);
            if (name.endsWith('.htm')) pages.push({ file, size: fs.statSync(file).size });
        }
    }
    return pages.sort((a, b) => b.size - a.size);
}

async function timeOf(context, file) {
    const page = await context.newPage();
    await page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout: 60000 });
    // The last message scrolled into view and painted: what "the part is open" means to a reader.
    const shown = await page.evaluate(async () => {
        const messages = document.querySelectorAll('.melding');
        const last = messages[messages.length - 1];
        if (last) last.scrollIntoView();
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        return performance.now();
    });
    const load = await page.evaluate(
        () => performance.getEntriesByType('navigation')[0].loadEventEnd,
    );
    await page.close();
    return { load, shown };
}

const browser = await launchChromium();
const context = await browser.newContext(desktop);
const parts = partPages(path.join(archive, 'samtaler')).slice(0, Number(count));
const rows = [{ name: 'index.htm', file: path.join(archive, 'index.htm') }].concat(
    parts.map((part) => ({ name: path.relative(archive, part.file), file: part.file, size: part.size })),
);
let slowest = null;
for (const row of rows) {
    const { load, shown } = await timeOf(context, row.file);
    const size = (fs.statSync(row.file).size / 1e6).toFixed(2);
    console.log(`${load.toFixed(0).padStart(6)} ms load ${shown.toFixed(0).padStart(6)} ms shown ${size.padStart(6)} MB  ${row.name}`);
    if (row.size !== undefined && (!slowest || shown > slowest.shown)) slowest = { ...row, shown };
}
if (slowest) console.log(`slowest part: ${slowest.shown.toFixed(0)} ms  ${slowest.name}`);
await browser.close();
