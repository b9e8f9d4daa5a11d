// Opens one archive page from disk on the phone and checks what a reader meets there: the page
// loads cleanly, pictures and players load (lazily and with their controls, in messages),
// nothing is wider than the phone, and on a part page the last message can be scrolled into view.
import { archivePathOf, pageUrl } from './links.mjs';

const referenceSelectors = [
    ['a', 'href'],
    ['img', 'src'],
    ['link', 'href'],
    ['script', 'src'],
    ['audio', 'src'],
    ['video', 'src'],
    ['source', 'src'],
];
// Formats every Chromium build plays; other media (MP4, 3GP, AMR, ...) depend on the build's
// codecs, and the pages must merely stay whole when a browser cannot play them.
const playableEverywhere = /\.(wav|webm|ogg|oga|ogv|opus|mp3|flac)$/i;
const phoneWidth = 390;
const imageTimeoutMs = 5000;
const mediaTimeoutMs = 10000;

// A page of a conversation's messages, under samtaler/; its list of parts, deler.htm, is not one.
export const isPartPage = (page) => page.startsWith('samtaler/') && !page.endsWith('/deler.htm');

// Returns { loadMs, references, ids, images, media, notes } of the page; faults go to report.
export async function visitPage(context, root, page, report) {
    const tab = await context.newPage();
    const events = [];
    tab.on('console', (message) => {
        // A failed load is reported with its URL by the requestfailed handler.
        if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) {
            events.push(`console error: ${message.text()}`);
        }
    });
    tab.on('pageerror', (error) => events.push(`script error: ${error.message}`));
    tab.on('requestfailed', (request) => {
        if (!request.url().startsWith('file:')) return;
        const target = archivePathOf(root, request.url());
        events.push(
            `request failed: ${target} (${request.failure()?.errorText ?? 'no reason given'})`,
        );
    });
    tab.on('request', (request) => {
        if (!/^(file|data|blob|about):/.test(request.url())) {
            events.push(`requests ${request.url()} (an archive must work offline)`);
        }
    });
    // Nothing leaves the machine; such a request is a fault of its own, reported above.
    await tab.route(/^(https?|wss?|ftp):/i, (route) => route.abort('blockedbyclient'));
    try {
        await tab.goto(pageUrl(root, page), { waitUntil: 'load' });
        const loadMs = await tab.evaluate(
            () => performance.getEntriesByType('navigation')[0].loadEventStart,
        );
        const result = { loadMs, notes: [] };

        const head = await tab.evaluate(readHead);
        if (!head.html5) report(page, 'is not an HTML5 document (<!DOCTYPE html>, no quirks mode)');
        if (head.charset !== 'UTF-8') report(page, `is read as ${head.charset}, not UTF-8`);
        if (!head.viewport) report(page, 'has no <meta name="viewport">');
        result.references = await tab.evaluate(readReferences, referenceSelectors);
        result.ids = await tab.evaluate(() =>
            [...document.querySelectorAll('[id]')].map((element) => element.id),
        );

        result.images = await tab.evaluate(loadImages, imageTimeoutMs);
        for (const image of result.images) {
            if (!image.complete || image.naturalWidth === 0)
                report(page, `image "${image.src}" did not load`);
            if (!image.inMessage) continue;
            if (image.loading !== 'lazy')
                report(page, `image "${image.src}" is not loading="lazy"`);
            if (!image.inLink)
                report(page, `image "${image.src}" is not inside a link to the full picture`);
        }

        result.media = await tab.evaluate(loadMedia, mediaTimeoutMs);
        for (const media of result.media) checkMedia(page, media, result.notes, report);

        const layout = await tab.evaluate(measureWidth, phoneWidth);
        if (layout.scrollWidth > phoneWidth) {
            report(
                page,
                `is ${layout.scrollWidth} px wide on a ${phoneWidth} px phone; first too wide: ` +
                    `${layout.widest.name}, right edge at ${layout.widest.right} px`,
            );
        }
        if (isPartPage(page)) await checkPartPage(tab, page, report);
        for (const event of events) report(page, event);
        return result;
    } finally {
        await tab.close();
    }
}

function checkMedia(page, media, notes, report) {
    const what = `${media.tag} "${media.src}"`;
    if (media.inMessage) {
        if (!media.controls) report(page, `${what} has no controls`);
        if (media.preload !== 'metadata') report(page, `${what} is not preload="metadata"`);
    }
    if (media.readyState >= 1) return;
    if (media.error === null) {
        report(page, `${what} did not load its metadata in ${mediaTimeoutMs / 1000} s`);
    } else if (playableEverywhere.test(media.src.split(/[?#]/)[0])) {
        report(page, `${what} does not play (media error ${media.error})`);
    } else {
        notes.push(
            `${page}: ${what} cannot be played in this browser (media error ${media.error})`,
        );
    }
}

async function checkPartPage(tab, page, report) {
    const part = await tab.evaluate(readPart);
    if (part.messages === 0) report(page, 'has no .melding');
    for (const id of part.badIds) report(page, `.melding has id "${id}", not m<number>`);
    for (const id of part.duplicateIds) report(page, `id "${id}" is used more than once`);
    if (!part.nav) report(page, 'has no <nav class="deler">');
    else if (!part.navToOverview) report(page, 'nav.deler has no link to the overview index.htm');
    if (part.messages > 0 && !part.lastVisible) {
        report(page, `last .melding (#${part.lastId}) is not in view after scrolling to the end`);
    }
}

// The functions below run in the page.

function readHead() {
    return {
        html5: document.doctype?.name === 'html' && document.compatMode === 'CSS1Compat',
        charset: document.characterSet,
        viewport: document.querySelector('meta[name="viewport"]') !== null,
    };
}

function readReferences(selectors) {
    return selectors.flatMap(([tag, attr]) =>
        [...document.querySelectorAll(`${tag}[${attr}]`)].map((element) => ({
            tag,
            attr,
            value: element.getAttribute(attr),
            rel: element.getAttribute('rel'),
        })),
    );
}

async function loadImages(timeoutMs) {
    const images = [];
    for (const image of document.images) {
        image.scrollIntoView({ block: 'center', behavior: 'instant' });
        const deadline = performance.now() + timeoutMs;
        while (!image.complete && performance.now() < deadline) {
            await new Promise((resolve) => setTimeout(resolve, 20));
        }
        images.push({
            src: image.getAttribute('src'),
            complete: image.complete,
            naturalWidth: image.naturalWidth,
            loading: image.getAttribute('loading'),
            inLink: image.closest('a[href]') !== null,
            inMessage: image.closest('.melding, .blokk') !== null,
        });
    }
    return images;
}

async function loadMedia(timeoutMs) {
    const results = [];
    for (const media of document.querySelectorAll('audio, video')) {
        media.scrollIntoView({ block: 'center', behavior: 'instant' });
        const deadline = performance.now() + timeoutMs;
        while (media.readyState < 1 && media.error === null && performance.now() < deadline) {
            await new Promise((resolve) => setTimeout(resolve, 20));
        }
        results.push({
            tag: media.localName,
            src:
                media.getAttribute('src') ??
                media.querySelector('source')?.getAttribute('src') ??
                '',
            readyState: media.readyState,
            error: media.error?.code ?? null,
            controls: media.controls,
            preload: media.getAttribute('preload'),
            inMessage: media.closest('.melding, .blokk') !== null,
        });
    }
    return results;
}

function measureWidth(width) {
    window.scrollTo({ left: 0, top: 0, behavior: 'instant' });
    const name = (element) =>
        element.localName +
        (element.id ? `#${element.id}` : '') +
        [...element.classList].map((name) => `.${name}`).join('');
    const tooWide = [...document.body.querySelectorAll('*')].find(
        (element) => element.getBoundingClientRect().right > width + 0.5,
    );
    return {
        scrollWidth: document.documentElement.scrollWidth,
        widest: tooWide
            ? { name: name(tooWide), right: Math.round(tooWide.getBoundingClientRect().right) }
            : { name: 'body', right: document.documentElement.scrollWidth },
    };
}

async function readPart() {
    const messages = [...document.querySelectorAll('.melding')];
    const ids = [...document.querySelectorAll('[id]')].map((element) => element.id);
    const nav = document.querySelector('nav.deler');
    // The overview lies beside the archive's one style sheet, however deep the part is.
    const style = document.querySelector('link[rel="stylesheet"]');
    const overview = new URL('index.htm', style ? style.href : location.href).href;
    const part = {
        messages: messages.length,
        badIds: messages.map((message) => message.id).filter((id) => !/^m\d+$/.test(id)),
        duplicateIds: [...new Set(ids.filter((id, index) => ids.indexOf(id) !== index))],
        nav: nav !== null,
        navToOverview:
            nav !== null &&
            [...nav.querySelectorAll('a[href]')].some((link) => link.href === overview),
        lastVisible: false,
        lastId: messages.at(-1)?.id ?? '',
    };
    if (messages.length === 0) return part;
    // Instant, so that a page styled with smooth scrolling is measured at its end.
    window.scrollTo({ top: document.documentElement.scrollHeight, behavior: 'instant' });
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const last = messages.at(-1);
    const box = last.getBoundingClientRect();
    const bottom = Math.min(box.bottom, window.innerHeight);
    const top = Math.max(box.top, 0);
    if (box.width > 0 && bottom > top && box.bottom <= window.innerHeight + 1) {
        // Covered by a fixed bar counts as out of view: the reader cannot see it there either.
        const hit = document.elementFromPoint(box.left + box.width / 2, (top + bottom) / 2);
        part.lastVisible = hit !== null && last.contains(hit);
    }
    return part;
}
