// The archive's search page as a reader uses it, and what a plain scan of the store says it
// must find: shared by the browser test and the search benchmark.
import { execFileSync } from 'node:child_process';
import { pageUrl } from './links.mjs';

export function folded(text) {
    const special = { ς: 'σ', ſ: 's', µ: 'μ' };
    return text
        .normalize('NFC')
        .toLowerCase()
        .replace(/[ςſµ]/g, (c) => special[c]);
}

// Every word, and every quoted phrase with any white space between its words, in the text.
export function matches(text, query) {
    const haystack = folded(text);
    const terms = [...query.matchAll(/"([^"]*)"?|(\S+)/g)].map((m) =>
        folded(m[1] ?? m[2])
            .split(/\s+/)
            .filter(Boolean),
    );
    return terms.every((words) => {
        if (words.length === 0) return true;
        if (words.length === 1) return haystack.includes(words[0]);
        const escaped = words.map((w) => w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
        return new RegExp(escaped.join('\\s+')).test(haystack);
    });
}

export function storeEntries(store) {
    const sql = `SELECT m.ContactNumber AS number, m.TimeStampUnixTime AS time,
                        CASE WHEN coalesce(m.FileName, '') <> '' THEN m.FileName ELSE m.Payload END AS text
                 FROM MessageEntities m
                 WHERE m.ContactNumber IN (SELECT ContactNumber FROM ConversationEntities
                                           WHERE coalesce(ContactNumber, '') <> '')
                 ORDER BY m.TimeStampUnixTime DESC, m.rowid DESC`;
    const output = execFileSync('sqlite3', ['-json', '-readonly', store, sql], {
        encoding: 'utf8',
        maxBuffer: 1 << 30,
    });
    return output.trim() ? JSON.parse(output) : [];
}

export function expectedTexts(entries, searchCase, zone) {
    const day = new Intl.DateTimeFormat('sv-SE', { timeZone: zone });
    return entries
        .filter((entry) => {
            if (searchCase.conversation && entry.number !== searchCase.conversation) return false;
            const date = day.format(new Date(entry.time));
            if (searchCase.from && date < searchCase.from) return false;
            if (searchCase.to && date > searchCase.to) return false;
            return matches(entry.text ?? '', searchCase.query);
        })
        .map((entry) => entry.text);
}

export const sameMultiset = (a, b) => JSON.stringify([...a].sort()) === JSON.stringify([...b].sort());

export async function runCase(tab, searchCase) {
    await tab.fill('#ord', '');
    if (searchCase.conversation) {
        const value = await tab.evaluate(
            (number) =>
                [...document.querySelectorAll('#samtale option')].find((option) =>
                    option.textContent.includes(number),
                )?.value ?? null,
            searchCase.conversation,
        );
        await tab.selectOption('#samtale', value ?? '');
    } else {
        await tab.selectOption('#samtale', '');
    }
    await tab.fill('#fra', searchCase.from ?? '');
    await tab.fill('#til', searchCase.to ?? '');
    await tab.fill('#ord', searchCase.query);
    await tab.press('#ord', 'Enter');
    const shownFirst = await tab.locator('li.treff').count();
    while (await tab.locator('#flere').isVisible()) await tab.click('#flere');
    return tab.evaluate((first) => {
        const results = [...document.querySelectorAll('li.treff')].map((item) => {
            const message = item.querySelector('.melding');
            const attachment = message.classList.contains('vedlegg');
            return {
                href: item.querySelector('a').getAttribute('href'),
                time: item.querySelector('.tid')?.textContent ?? '',
                text: attachment
                    ? message.textContent.replace(/^Vedlegg: /, '')
                    : message.textContent,
                attachment,
                marked: [...message.querySelectorAll('mark')].map((mark) => mark.textContent),
            };
        });
        return {
            status: document.getElementById('status').textContent,
            shownFirst: first,
            results,
            foreignElements: document.querySelectorAll('#treff img, #treff script').length,
        };
    }, shownFirst);
}

// The result's link opens its part with that entry as the target, in view, under the block's
// time that the result shows.
export async function checkLanding(context, root, result, report, label) {
    const tab = await context.newPage();
    try {
        await tab.goto(pageUrl(root, 'sok.htm').replace(/sok\.htm$/, result.href), {
            waitUntil: 'load',
        });
        const landing = await tab.evaluate(() => {
            const target = document.querySelector(':target');
            if (!target) return null;
            const box = target.getBoundingClientRect();
            return {
                text: target.textContent,
                inView: box.top >= -1 && box.top < window.innerHeight,
                time: target.closest('.blokk')?.querySelector('.tid')?.textContent ?? '',
            };
        });
        if (landing === null) return report(`${label}: ${result.href} has no such entry`);
        if (!landing.text.startsWith(result.text))
            report(`${label}: ${result.href} opens "${landing.text}", not "${result.text}"`);
        if (!landing.inView) report(`${label}: ${result.href} leaves its entry out of view`);
        if (landing.time !== result.time)
            report(`${label}: the result shows "${result.time}", the part "${landing.time}"`);
    } finally {
        await tab.close();
    }
}

