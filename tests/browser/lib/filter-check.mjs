// Types into the overview's filter as a reader would and compares the entries left in view with
// those whose own text holds what was typed, computed here from the page's entries.
import { pageUrl } from './links.mjs';

const noMatch = 'xqzw ingen slik samtale';
const settleMs = 2000;
const mostTerms = 8;

export async function checkFilter(context, root, report) {
    const page = 'index.htm';
    const tab = await context.newPage();
    try {
        await tab.goto(pageUrl(root, page), { waitUntil: 'load' });
        const field = await tab.evaluate(() => {
            const input = document.getElementById('filter');
            return input === null
                ? null
                : { tag: input.localName, type: input.getAttribute('type') };
        });
        if (field === null || field.tag !== 'input' || field.type !== 'search') {
            report(page, 'has no <input id="filter" type="search">');
            return;
        }
        const entries = await tab.evaluate(() =>
            [...document.querySelectorAll('.samtale')].map((entry) => ({
                text: entry.textContent.replace(/\s+/g, ' ').trim(),
                linked: entry.querySelector('a[href]') !== null,
            })),
        );
        if (entries.length === 0) {
            report(page, 'has no .samtale entries');
            return;
        }
        entries.forEach((entry, index) => {
            if (!entry.linked)
                report(page, `entry ${index + 1} ("${entry.text}") has no link to its parts`);
        });
        const terms = numbersToType(entries);
        if (terms.length === 0)
            report(page, 'no entry shows a conversation number (5 digits or more) to filter by');

        const all = entries.map((_, index) => index);
        await expectShown(tab, page, 'on opening', all, entries, report);
        const input = tab.locator('#filter');
        for (const term of [...terms, noMatch]) {
            await input.fill('');
            await input.pressSequentially(term);
            const wanted = all.filter((index) =>
                entries[index].text.toLowerCase().includes(term.toLowerCase()),
            );
            await expectShown(tab, page, `after typing "${term}"`, wanted, entries, report);
        }
        await input.fill('');
        await expectShown(tab, page, 'after clearing the filter', all, entries, report);
    } finally {
        await tab.close();
    }
}

// The longest run of digits (with its "+") of each entry, from at most mostTerms entries
// spread over the list.
function numbersToType(entries) {
    const numbers = entries
        .map((entry) =>
            (entry.text.match(/\+?\d{5,}/g) ?? []).reduce(
                (longest, run) => (run.length > longest.length ? run : longest),
                '',
            ),
        )
        .filter(Boolean);
    const step = Math.max(1, Math.ceil(numbers.length / mostTerms));
    return [...new Set(numbers.filter((_, index) => index % step === 0))];
}

async function expectShown(tab, page, when, wanted, entries, report) {
    const readState = () =>
        [...document.querySelectorAll('.samtale')].map((entry) => ({
            hidden: entry.hidden,
            shown: entry.checkVisibility(),
        }));
    const matches = (state) =>
        state.every(
            (entry, index) =>
                entry.hidden === !wanted.includes(index) && entry.shown === !entry.hidden,
        );
    const deadline = Date.now() + settleMs;
    let state = await tab.evaluate(readState);
    while (!matches(state) && Date.now() < deadline) {
        await tab.waitForTimeout(50);
        state = await tab.evaluate(readState);
    }
    if (matches(state)) return;
    const label = (index) => `"${entries[index].text.slice(0, 40)}"`;
    const names = (indexes) => (indexes.length ? indexes.map(label).join(', ') : 'none');
    const which = (hidden) =>
        state.flatMap((entry, index) =>
            entry.hidden === hidden && entry.shown === hidden ? [index] : [],
        );
    if (which(true).length > 0) {
        report(
            page,
            `${when}: ${names(which(true))} hidden but still shown (a style overrides [hidden])`,
        );
    }
    if (which(false).length > 0)
        report(page, `${when}: ${names(which(false))} not hidden but not shown`);
    const notHidden = state.flatMap((entry, index) => (entry.hidden ? [] : [index]));
    if (notHidden.join() !== wanted.join()) {
        report(
            page,
            `${when}: leaves ${names(notHidden)} in view; its text is in ${names(wanted)}`,
        );
    }
}
