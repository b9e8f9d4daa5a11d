// Checks an archive edition (Palvo-arkiv/) in headless Chromium, opened from disk as a reader
// opens it: check-archive.mjs [--screenshots DIR] ARCHIVE_FOLDER. Exit status 0 when every check
// passes, 1 with the list of faults, 2 for wrong arguments.
import fs from 'node:fs';
import path from 'node:path';
import { checkChecksums, checkRootFiles, fileKind, listFiles } from './lib/archive-files.mjs';
import { launchChromium, phone } from './lib/chromium.mjs';
import { checkFilter } from './lib/filter-check.mjs';
import { resolveReference } from './lib/links.mjs';
import { isPartPage, visitPage } from './lib/page-checks.mjs';
import { checkRecord, recordFile } from './lib/record-check.mjs';
import { takeScreenshots } from './lib/screenshots.mjs';

function parseArguments(args) {
    const options = { screenshots: null, root: null };
    for (let index = 0; index < args.length; ++index) {
        if (args[index] === '--screenshots' && index + 1 < args.length)
            options.screenshots = args[++index];
        else if (!args[index].startsWith('--') && options.root === null) options.root = args[index];
        else return null;
    }
    return options.root === null ? null : options;
}

// Each reference of a page must name an existing file of the archive; a link with a fragment
// into a page must find that id there, which is known once every page has been visited.
// Returns the pages that the page's links lead to.
function checkReferences(root, page, references, fragmentLinks, report) {
    const stylesheets = [];
    const linkedPages = new Set();
    for (const reference of references) {
        const what = `${reference.tag}[${reference.attr}] "${reference.value}"`;
        const target = resolveReference(root, page, reference);
        if (target.problem) {
            report(page, `${what} ${target.problem}`);
            continue;
        }
        if (target.file === undefined) continue;
        const kind = fileKind(root, target.file);
        if (kind !== 'file') {
            report(page, `${what}: ${kind === 'missing' ? 'no such file' : 'not a file'}`);
            continue;
        }
        if (reference.tag === 'link' && reference.rel === 'stylesheet')
            stylesheets.push(target.file);
        if (reference.tag === 'a' && target.file.endsWith('.htm')) linkedPages.add(target.file);
        if (target.fragment && target.file.endsWith('.htm'))
            fragmentLinks.push({ page, what, ...target });
    }
    if (!stylesheets.includes('stil.css')) report(page, "does not link the archive's stil.css");
    for (const other of stylesheets.filter((file) => file !== 'stil.css'))
        report(page, `links a second style sheet, ${other}`);
    return linkedPages;
}

// A part that no link leads to is lost to a reader who starts at the overview.
function checkReachable(pages, linksOf, report) {
    const reached = new Set(['index.htm']);
    const queue = ['index.htm'];
    while (queue.length > 0) {
        for (const next of linksOf.get(queue.shift()) ?? []) {
            if (!reached.has(next)) {
                reached.add(next);
                queue.push(next);
            }
        }
    }
    for (const page of pages.filter((page) => !reached.has(page)))
        report(page, 'is not reached by links from index.htm');
}

// Grouped by file in path order, each group in the order found; a fault met more than once on
// one page (the part links above and below the messages) is one line.
function failureLines(failures) {
    const counts = new Map();
    for (const { file, message } of failures) {
        const line = `${file}: ${message}`;
        counts.set(line, (counts.get(line) ?? 0) + 1);
    }
    const files = [...new Set(failures.map(({ file }) => file))].sort();
    return files.flatMap((file) =>
        [...counts]
            .filter(([line]) => line.startsWith(`${file}: `))
            .map(([line, count]) => (count > 1 ? `${line} (${count} times)` : line)),
    );
}

function printReport(times, counts, notes, failures) {
    console.log('Load times on the phone (navigation start to the load event):');
    for (const { page, loadMs } of times)
        console.log(`${loadMs.toFixed(1).padStart(9)} ms  ${page}`);
    const parts = times.filter(({ page }) => isPartPage(page));
    if (parts.length > 0) {
        const slowest = parts.reduce((a, b) => (b.loadMs > a.loadMs ? b : a));
        console.log(`Slowest part: ${slowest.page} (${slowest.loadMs.toFixed(1)} ms)`);
    }
    console.log(
        `Checked ${counts.pages} pages, ${counts.references} links and sources, ${counts.images} images, ` +
            `${counts.media} players`,
    );
    if (counts.entries !== null)
        console.log(`Validated ${recordFile} and ${counts.entries} entries of meldinger.jsonl`);
    if (notes.length > 0) {
        console.log('Notes:');
        for (const note of notes) console.log(`  ${note}`);
    }
    if (failures.length === 0) {
        console.log('All checks passed.');
        return;
    }
    const lines = failureLines(failures);
    console.log(`Failures (${lines.length}):`);
    for (const line of lines) console.log(`  ${line}`);
}

async function main() {
    const options = parseArguments(process.argv.slice(2));
    if (options === null) {
        console.error('usage: check-archive.mjs [--screenshots DIR] ARCHIVE_FOLDER');
        return 2;
    }
    const root = path.resolve(options.root);
    if (!fs.statSync(root, { throwIfNoEntry: false })?.isDirectory()) {
        console.error(`check-archive: "${options.root}" is not a folder`);
        return 2;
    }
    const failures = [];
    const report = (file, message) => failures.push({ file, message });
    checkRootFiles(root, report);
    const files = listFiles(root);
    checkChecksums(root, files, report);
    const counts = { pages: 0, references: 0, images: 0, media: 0, entries: null };
    // An archive that keeps its record is checked against its own schemas.
    if (fileKind(root, recordFile) === 'file') counts.entries = checkRecord(root, report);

    const times = [];
    const notes = [];
    const idsOf = new Map();
    const fragmentLinks = [];
    const linksOf = new Map();
    const pages = files.filter((file) => file.endsWith('.htm'));
    const browser = await launchChromium();
    try {
        const context = await browser.newContext(phone);
        for (const page of pages) {
            const result = await visitPage(context, root, page, report);
            times.push({ page, loadMs: result.loadMs });
            notes.push(...result.notes);
            idsOf.set(page, new Set(result.ids));
            linksOf.set(
                page,
                checkReferences(root, page, result.references, fragmentLinks, report),
            );
            counts.pages += 1;
            counts.references += result.references.length;
            counts.images += result.images.length;
            counts.media += result.media.length;
        }
        if (fileKind(root, 'index.htm') === 'file') checkReachable(pages, linksOf, report);
        for (const link of fragmentLinks) {
            if (!idsOf.get(link.file)?.has(link.fragment)) {
                report(
                    link.page,
                    `${link.what}: ${link.file} has no element with id "${link.fragment}"`,
                );
            }
        }
        if (fileKind(root, 'index.htm') === 'file') await checkFilter(context, root, report);
        await context.close();
        if (options.screenshots) {
            const written = await takeScreenshots(browser, root, options.screenshots);
            console.log(`Screenshots in ${options.screenshots}: ${written.join(', ')}`);
        }
    } finally {
        await browser.close();
    }
    printReport(times, counts, notes, failures);
    return failures.length === 0 ? 0 : 1;
}

main().then(
    (status) => process.exit(status),
    (error) => {
        console.error(`check-archive: ${error.message}`);
        process.exit(1);
    },
);
