// The archive's search page in headless Chromium, opened from disk, against a plain scan of the
// store it was made from:
//   check-search.mjs [--screenshot PNG] ARCHIVE_FOLDER STORE_FILE TIME_ZONE
// (the screenshot shows the results of one query on a wide screen). Each query must
// find exactly the entries whose text (an attachment: its file name) holds every word, newest
// first, and each result's link must open its part at that entry. Exit status 0 when every
// check passes, 1 with the list of faults, 2 for wrong arguments.
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium, desktop } from './lib/chromium.mjs';
import { pageUrl } from './lib/links.mjs';
import { checkLanding, expectedTexts, runCase, sameMultiset, storeEntries } from './lib/search-check.mjs';

// The matching rules, each with the entries it must find; the scan must agree with them too.
const ruleCases = [
    { query: 'årsmøte', texts: ['Årsmøte i borettslaget torsdag'] },
    { query: 'ÅRSMØTE', texts: ['Årsmøte i borettslaget torsdag'] },
    { query: 'arsmote', texts: [] },
    { query: 'blåbærsyltetøy', texts: ['Bla\u030abærsyltetøy fra hytta'] },
    { query: 'BLA\u030aBÆRSYLTETØY', texts: ['Bla\u030abærsyltetøy fra hytta'] },
    { query: 'παππους', texts: ['Ο ΠΑΠΠΟΥΣ έρχεται'] },
    { query: 'ΠΑΠΠΟΎΣ', texts: [] },
    { query: 'привет', texts: ['ПРИВЕТ из Мурманска'] },
    { query: '🎉', texts: ['🎉 Gratulerer med dagen! 🎂'] },
    { query: 'farlig', texts: ['<img src=x onerror="document.title=\'pwned\'"> farlig'] },
    { query: '"ved brygga"', texts: ['Vi møtes ved\nbrygga i morgen'] },
    { query: '"brygga ved"', texts: [] },
    { query: 'brygga ved', texts: ['Vi møtes ved\nbrygga i morgen'] },
    { query: 'fyrverkeri bergen', texts: ['Fyrverkeri over Bergen.png'] },
];

// Queries checked against the scan alone, with and without narrowing.
const scanCases = [
    { query: 'takk' },
    { query: 'takk', conversation: '+4791234567' },
    { query: 'takk', from: '2024-03-01', to: '2024-03-31' },
    { query: 'er' },
    { query: 'gjentatt' },
];

async function main() {
    const args = process.argv.slice(2);
    const screenshot = args[0] === '--screenshot' ? args.splice(0, 2)[1] : null;
    const [rootArgument, store, zone] = args;
    if (!rootArgument || !store || !zone || args.length !== 3) {
        console.error('usage: check-search.mjs [--screenshot PNG] ARCHIVE_FOLDER STORE_FILE TIME_ZONE');
        return 2;
    }
    const root = path.resolve(rootArgument);
    if (!fs.existsSync(path.join(root, 'sok.htm'))) {
        console.error(`check-search: "${rootArgument}" has no sok.htm`);
        return 2;
    }
    const entries = storeEntries(store);
    const failures = [];
    const browser = await launchChromium();
    try {
        const context = await browser.newContext(desktop);
        const tab = await context.newPage();
        const problems = [];
        tab.on('console', (message) => {
            if (message.type() === 'error' || message.type() === 'warning')
                problems.push(`console ${message.type()}: ${message.text()}`);
        });
        tab.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
        await tab.goto(pageUrl(root, 'sok.htm'), { waitUntil: 'load' });
        await tab.waitForSelector('body[data-klar]', { timeout: 30000 });
        const title = await tab.title();

        for (const searchCase of [...ruleCases, ...scanCases]) {
            const label = `"${searchCase.query}"${searchCase.conversation ? ` in ${searchCase.conversation}` : ''}${searchCase.from ? ` from ${searchCase.from} to ${searchCase.to}` : ''}`;
            const report = (message) => failures.push(message);
            const wanted = expectedTexts(entries, searchCase, zone);
            if (searchCase.texts && !sameMultiset(wanted, searchCase.texts))
                report(`${label}: the store holds ${JSON.stringify(wanted)}, the rule says ${JSON.stringify(searchCase.texts)}`);
            const found = await runCase(tab, searchCase);
            const texts = found.results.map((result) => result.text);
            const countText = wanted.length === 1 ? '1 treff' : `${wanted.length} treff`;
            if (found.status !== countText) report(`${label}: says "${found.status}", not "${countText}"`);
            if (!sameMultiset(texts, wanted))
                report(`${label}: finds ${JSON.stringify(texts.slice(0, 8))}, the store ${JSON.stringify(wanted.slice(0, 8))}`);
            if (found.shownFirst !== Math.min(100, wanted.length))
                report(`${label}: shows ${found.shownFirst} results at first, not the first ${Math.min(100, wanted.length)}`);
            const times = found.results.map((result) => result.time);
            if (times.some((time, index) => index > 0 && time > times[index - 1]))
                report(`${label}: results not newest first`);
            if (found.results.some((result) => result.marked.length === 0))
                report(`${label}: a result with no word marked`);
            if (found.foreignElements > 0) report(`${label}: message text became markup in the results`);
            for (const result of found.results.slice(0, 5))
                await checkLanding(context, root, result, report, label);
        }
        // The entries of the long run are told apart by their numbers: the order is the store's
        // newest first, not only sorted by the time shown.
        const repeated = await runCase(tab, { query: 'gjentatt' });
        const wantedOrder = expectedTexts(entries, { query: 'gjentatt' }, zone);
        if (JSON.stringify(repeated.results.map((r) => r.text)) !== JSON.stringify(wantedOrder))
            failures.push('"gjentatt": results not in the order newest first');
        if ((await tab.title()) !== title) failures.push('a message text changed the page title');
        if (screenshot) {
            await runCase(tab, { query: 'takk' });
            await tab.evaluate(() => window.scrollTo(0, 0));
            await tab.screenshot({ path: screenshot });
        }
        failures.push(...problems.map((problem) => `sok.htm: ${problem}`));
    } finally {
        await browser.close();
    }
    if (failures.length === 0) {
        console.log(`Search checked: ${ruleCases.length + scanCases.length} queries against ${entries.length} entries of the store.`);
        return 0;
    }
    console.log(`Search failures (${failures.length}):`);
    for (const failure of failures) console.log(`  ${failure}`);
    return 1;
}

main().then(
    (status) => process.exit(status),
    (error) => {
        console.error(`check-search: ${error.message}`);
        process.exit(1);
    },
);
