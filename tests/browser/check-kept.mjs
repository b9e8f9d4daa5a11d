// An archive updated from a store that lost one message and one whole conversation, and gained
// one message, against a copy of the archive as it was before the update:
//   check-kept.mjs ARCHIVE_FOLDER EARLIER_ARCHIVE DELETED_TEXT REMOVED_NUMBER ADDED_TEXT
// Every entry archived before is still in the record with its id, part and text, the lost ones
// marked as no longer in the store and only they; the new one has the next id. In Chromium, each
// part shows its record's entries in order with the mark on exactly the lost ones, the removed
// conversation's pages say it is gone and the overview still lists it, and the search finds the
// lost entries with links that open their parts at their ids. Exit status 0 when every check
// passes, 1 with the list of faults, 2 for wrong arguments.
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium, desktop } from './lib/chromium.mjs';
import { pageUrl, resolveReference } from './lib/links.mjs';
import { checkLanding, runCase } from './lib/search-check.mjs';

const keptMark = /^\(Ikke lenger i meldingslageret, sist funnet (\d{4}-\d{2}-\d{2})\)$/;
const goneText = 'Samtalen er ikke lenger i meldingslageret.';

// arkiv.json and every entry of every conversation, in page order, each with its folder.
function readRecord(root) {
    const record = JSON.parse(fs.readFileSync(path.join(root, 'arkiv.json'), 'utf8'));
    const entries = record.conversations.flatMap((conversation) =>
        fs
            .readFileSync(
                path.join(root, 'samtaler', conversation.folder, 'meldinger.jsonl'),
                'utf8',
            )
            .split('\n')
            .filter(Boolean)
            .map((line) => ({ ...JSON.parse(line), folder: conversation.folder })),
    );
    return { record, entries, byId: new Map(entries.map((entry) => [entry.id, entry])) };
}

const textOf = (entry) => entry.text ?? entry.attachment?.fileName;
const partPage = (entry) => `samtaler/${entry.folder}/del-${entry.part}.htm`;
// What an entry is and where it stands; only whether the store still has it may change.
const placeOf = (entry) =>
    JSON.stringify([
        entry.folder,
        entry.part,
        entry.block,
        entry.contactNumber,
        entry.timestamp,
        textOf(entry),
        entry.firstArchived,
    ]);

// The record of the update against the record before it; returns the entries that must be kept
// as no longer in the store.
function checkUpdatedRecord(earlier, later, cases, report) {
    const lastRun = earlier.record.runs.at(-1);
    const deleted = earlier.entries.filter((entry) => entry.text === cases.deletedText);
    if (deleted.length !== 1)
        report(`the earlier record has ${deleted.length} entries "${cases.deletedText}", not 1`);
    const removed = earlier.entries.filter((entry) => entry.contactNumber === cases.removedNumber);
    if (removed.length === 0) report(`the earlier record has no entries of ${cases.removedNumber}`);
    const lost = new Set([...deleted, ...removed].map((entry) => entry.id));

    for (const before of earlier.entries) {
        const after = later.byId.get(before.id);
        const what = `${before.id} ("${textOf(before)}")`;
        if (!after) {
            report(`${what} is no longer in the record`);
            continue;
        }
        if (placeOf(after) !== placeOf(before))
            report(`${what} changed from ${placeOf(before)} to ${placeOf(after)}`);
        if (lost.has(before.id)) {
            if (after.inStore !== false || after.lastSeenInStore !== lastRun.at)
                report(
                    `${what} has inStore ${after.inStore}, lastSeenInStore ${after.lastSeenInStore}; ` +
                        `the store lost it after the run of ${lastRun.at}`,
                );
        } else if (after.inStore !== true || after.lastSeenInStore !== null) {
            report(
                `${what} is still in the store, but has inStore ${after.inStore}, ` +
                    `lastSeenInStore ${after.lastSeenInStore}`,
            );
        }
    }
    const added = later.entries.filter((entry) => !earlier.byId.has(entry.id));
    const wantedId = `m${earlier.record.nextEntryNumber}`;
    if (added.length !== 1 || textOf(added[0]) !== cases.addedText || added[0].id !== wantedId)
        report(
            `new in the record: ${JSON.stringify(added.map((entry) => [entry.id, textOf(entry)]))}, ` +
                `not ${JSON.stringify([[wantedId, cases.addedText]])}`,
        );
    if (later.record.nextEntryNumber !== earlier.record.nextEntryNumber + added.length)
        report(`nextEntryNumber is ${later.record.nextEntryNumber} after ${added.length} new`);

    if (JSON.stringify(later.record.runs.slice(0, -1)) !== JSON.stringify(earlier.record.runs))
        report('the runs of the earlier record were not kept as they were');
    const run = later.record.runs.at(-1);
    if (
        later.record.runs.length !== earlier.record.runs.length + 1 ||
        run.added !== added.length ||
        run.keptNotInStore !== lost.size
    )
        report(
            `the update's run says added ${run.added}, keptNotInStore ${run.keptNotInStore}; wanted ${added.length}, ${lost.size}`,
        );
    for (const conversation of later.record.conversations) {
        const gone = conversation.contactNumber === cases.removedNumber;
        const kept = later.entries.filter(
            (entry) => entry.folder === conversation.folder && !entry.inStore,
        );
        if (conversation.inStore === gone || conversation.keptNotInStore !== kept.length)
            report(
                `conversation ${conversation.contactNumber}: inStore ${conversation.inStore}, ` +
                    `keptNotInStore ${conversation.keptNotInStore}; wanted ${!gone}, ${kept.length}`,
            );
    }
    if (
        !later.record.conversations.some(
            (conversation) => conversation.contactNumber === cases.removedNumber,
        )
    )
        report(`the record no longer lists the conversation ${cases.removedNumber}`);
    return [...lost].map((id) => later.byId.get(id)).filter(Boolean);
}

// Each part page shows its entries as the record has them, in order, with the mark on those no
// longer in the store and on no other; the removed conversation's pages say it is gone.
async function checkPages(context, root, later, removedNumber, report) {
    const tab = await context.newPage();
    try {
        for (const conversation of later.record.conversations) {
            const gone = conversation.contactNumber === removedNumber;
            const pages = [
                'deler.htm',
                ...conversation.partList.map((_, index) => `del-${index + 1}.htm`),
            ];
            for (const name of pages) {
                const page = `samtaler/${conversation.folder}/${name}`;
                await tab.goto(pageUrl(root, page), { waitUntil: 'load' });
                const shown = await tab.evaluate(() => ({
                    gone: [...document.querySelectorAll('p.borte')].map(
                        (p) => p.checkVisibility() && p.textContent,
                    ),
                    entries: [...document.querySelectorAll('.melding')].map((element) => {
                        const marks = [...element.querySelectorAll('span.borte')];
                        return {
                            id: element.id,
                            text: element.textContent,
                            marks: marks.map((mark) =>
                                mark.checkVisibility() ? mark.textContent : '(hidden)',
                            ),
                        };
                    }),
                }));
                if (JSON.stringify(shown.gone) !== JSON.stringify(gone ? [goneText] : []))
                    report(
                        `${page}: p.borte ${JSON.stringify(shown.gone)}, wanted ${gone ? `"${goneText}"` : 'none'}`,
                    );
                if (name === 'deler.htm') continue;
                const part = Number(name.match(/\d+/)[0]);
                const wanted = later.entries.filter(
                    (entry) => entry.folder === conversation.folder && entry.part === part,
                );
                const ids = shown.entries.map((entry) => entry.id);
                if (JSON.stringify(ids) !== JSON.stringify(wanted.map((entry) => entry.id)))
                    report(
                        `${page}: shows ${ids.join(' ')}, the record ${wanted.map((entry) => entry.id).join(' ')}`,
                    );
                for (const entry of wanted) {
                    const element = shown.entries.find((shownEntry) => shownEntry.id === entry.id);
                    if (!element) continue;
                    if (!element.text.startsWith(textOf(entry)))
                        report(
                            `${page}#${entry.id}: shows "${element.text}", the record "${textOf(entry)}"`,
                        );
                    const date = keptMark.exec(element.marks[0] ?? '')?.[1];
                    if (entry.inStore && element.marks.length > 0)
                        report(
                            `${page}#${entry.id}: marked ${JSON.stringify(element.marks)}, but the store has it`,
                        );
                    else if (
                        !entry.inStore &&
                        (element.marks.length !== 1 || date !== entry.lastSeenInStore?.slice(0, 10))
                    )
                        report(
                            `${page}#${entry.id}: marked ${JSON.stringify(element.marks)}, not once as last found ` +
                                `${entry.lastSeenInStore?.slice(0, 10)}`,
                        );
                }
            }
        }
        // The overview still lists the removed conversation, with a link to its pages.
        const removed = later.record.conversations.find(
            (conversation) => conversation.contactNumber === removedNumber,
        );
        if (removed) {
            await tab.goto(pageUrl(root, 'index.htm'), { waitUntil: 'load' });
            const links = await tab.evaluate(() =>
                [...document.querySelectorAll('.samtale a[href]')].map((link) =>
                    link.getAttribute('href'),
                ),
            );
            const folders = links.map(
                (href) =>
                    resolveReference(root, 'index.htm', { tag: 'a', attr: 'href', value: href })
                        .file ?? '',
            );
            if (!folders.some((file) => file.startsWith(`samtaler/${removed.folder}/`)))
                report(`index.htm: no .samtale links to samtaler/${removed.folder}/`);
        }
    } finally {
        await tab.close();
    }
}

// The search finds each lost entry by its text, and its result links to the entry's part at the
// entry's id.
async function checkSearch(context, root, lost, report) {
    const tab = await context.newPage();
    try {
        await tab.goto(pageUrl(root, 'sok.htm'), { waitUntil: 'load' });
        await tab.waitForSelector('body[data-klar]', { timeout: 30000 });
        for (const entry of lost) {
            const label = `sok.htm "${textOf(entry)}"`;
            const found = await runCase(tab, { query: textOf(entry) });
            const results = found.results.filter((result) => result.text === textOf(entry));
            if (results.length !== 1) {
                report(
                    `${label}: ${results.length} results with that text among ${JSON.stringify(found.results.map((result) => result.text))}`,
                );
                continue;
            }
            const target = resolveReference(root, 'sok.htm', {
                tag: 'a',
                attr: 'href',
                value: results[0].href,
            });
            if (target.file !== partPage(entry) || target.fragment !== entry.id)
                report(`${label}: links "${results[0].href}", not ${partPage(entry)}#${entry.id}`);
            await checkLanding(context, root, results[0], report, label);
        }
    } finally {
        await tab.close();
    }
}

async function main() {
    const args = process.argv.slice(2);
    if (args.length !== 5) {
        console.error(
            'usage: check-kept.mjs ARCHIVE_FOLDER EARLIER_ARCHIVE DELETED_TEXT REMOVED_NUMBER ADDED_TEXT',
        );
        return 2;
    }
    const [root, earlierRoot] = args.slice(0, 2).map((folder) => path.resolve(folder));
    const cases = { deletedText: args[2], removedNumber: args[3], addedText: args[4] };
    for (const folder of [root, earlierRoot]) {
        if (!fs.existsSync(path.join(folder, 'arkiv.json'))) {
            console.error(`check-kept: "${folder}" has no arkiv.json`);
            return 2;
        }
    }
    const failures = [];
    const report = (message) => failures.push(message);
    const earlier = readRecord(earlierRoot);
    const later = readRecord(root);
    const lost = checkUpdatedRecord(earlier, later, cases, report);

    const browser = await launchChromium();
    try {
        const context = await browser.newContext(desktop);
        await checkPages(context, root, later, cases.removedNumber, report);
        await checkSearch(context, root, lost, report);
        await context.close();
    } finally {
        await browser.close();
    }
    if (failures.length === 0) {
        console.log(
            `Kept entries checked: ${lost.length} no longer in the store, ${later.entries.length} in all.`,
        );
        return 0;
    }
    console.log(`Kept-entry failures (${failures.length}):`);
    for (const failure of failures) console.log(`  ${failure}`);
    return 1;
}

main().then(
    (status) => process.exit(status),
    (error) => {
        console.error(`check-kept: ${error.message}`);
        process.exit(1);
    },
);
