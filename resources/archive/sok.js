// The archive's search page. Its data comes as scripts, sok/samtaler.js and then the pieces
// sok/stykke-N.js, because browsers fetch nothing from a page opened from the disk. Every word
// asked for must occur in an entry, compared after NFC and Unicode case folding; a phrase in
// quotes must occur as it stands. Results come newest first, a hundred at a time.
(function () {
  'use strict';
  var shownAtOnce = 100;
  var entrySeparator = '\x1f';
  var attachmentMark = '\x1e';

  var box = document.getElementById('ord');
  var conversationChoice = document.getElementById('samtale');
  var fromDay = document.getElementById('fra');
  var toDay = document.getElementById('til');
  var statusLine = document.getElementById('status');
  var resultList = document.getElementById('treff');
  var moreButton = document.getElementById('flere');

  // Simple case folding where it differs from lowercasing: Greek letter variants, the long s,
  // the micro sign and the iota below.
  var foldings = {
    '\u03c2': '\u03c3', '\u03d0': '\u03b2', '\u03d1': '\u03b8', '\u03d5': '\u03c6',
    '\u03d6': '\u03c0', '\u03f0': '\u03ba', '\u03f1': '\u03c1', '\u03f5': '\u03b5',
    '\u017f': 's', '\u00b5': '\u03bc', '\u0345': '\u03b9', '\u1e9e': '\u00df'
  };
  var foldingPattern = /[\u03c2\u03d0\u03d1\u03d5\u03d6\u03f0\u03f1\u03f5\u017f\u00b5\u0345\u1e9e]/g;
  function folded(text) {
    return text.normalize('NFC').toLowerCase()
      .replace(foldingPattern, function (c) { return foldings[c]; });
  }

  var register = null;
  var pieces = [];
  var piecesIn = 0;
  var total = 0;
  // By entry, over all pieces: the piece, its place there, conversation, part, anchor, time
  // (whole seconds since 1970 UTC; NaN where none) and offset from UTC.
  var pieceOf, placeOf, conversationOf, partOf, anchorOf, timeOf, offsetOf;
  var newestFirst = null;
  var hits = null;

  function say(text) {
    statusLine.textContent = text;
  }

  function loadScript(source) {
    var script = document.createElement('script');
    script.src = source;
    script.onerror = function () {
      say('S\u00f8kedataene mangler: ' + source);
    };
    document.body.appendChild(script);
  }

  // The positions where the entries of a text begin, and one past its end.
  function entryStarts(text, count) {
    var starts = new Int32Array(count + 1);
    var at = 0;
    for (var entry = 0; entry < count; ++entry) {
      starts[entry] = at;
      var next = text.indexOf(entrySeparator, at);
      at = next === -1 ? text.length + 1 : next + 1;
    }
    starts[count] = text.length + 1;
    return starts;
  }

  function assemble() {
    pieceOf = new Int32Array(total);
    placeOf = new Int32Array(total);
    conversationOf = new Int32Array(total);
    partOf = new Int32Array(total);
    anchorOf = new Int32Array(total);
    timeOf = new Float64Array(total);
    offsetOf = new Int32Array(total);
    var entry = 0;
    pieces.forEach(function (piece, number) {
      piece.first = entry;
      var time = 0;
      var offsets = piece.offsets;
      var nextOffset = 0;
      var offset = 0;
      for (var place = 0; place < piece.count; ++place, ++entry) {
        pieceOf[entry] = number;
        placeOf[entry] = place;
        var delta = piece.deltas[place];
        if (delta === undefined || delta === null) {
          timeOf[entry] = NaN;
        } else {
          time += delta;
          timeOf[entry] = time;
        }
        while (nextOffset < offsets.length && offsets[nextOffset] <= place) {
          offset = offsets[nextOffset + 1];
          nextOffset += 2;
        }
        offsetOf[entry] = offset;
      }
      var records = piece.records;
      for (var at = 0, base = piece.first; at < records.length; at += 4) {
        for (var k = 0; k < records[at + 3]; ++k, ++base) {
          conversationOf[base] = records[at];
          partOf[base] = records[at + 1];
          anchorOf[base] = records[at + 2] + k;
        }
      }
      piece.deltas = null;
    });
    newestFirst = newestFirstOrder();
    hits = new Uint8Array(total);
  }

  // The entries by time, newest first, the later of equal times first, those without a time
  // last. Where time and place fit together in the 53 bits of a number, one numeric sort of
  // such keys does it, several times faster than a sort that compares by a function.
  function newestFirstOrder() {
    var order = new Uint32Array(total);
    var oldest = Infinity;
    var newest = -Infinity;
    for (var entry = 0; entry < total; ++entry) {
      var time = timeOf[entry];
      if (time < oldest) oldest = time;
      if (time > newest) newest = time;
    }
    if (oldest === Infinity) oldest = newest = 0;
    var placeBits = Math.pow(2, Math.ceil(Math.log2(total + 1)));
    if ((newest - oldest + 2) * placeBits <= Number.MAX_SAFE_INTEGER) {
      var keys = new Float64Array(total);
      for (var at = 0; at < total; ++at) {
        var seconds = timeOf[at];
        var rank = seconds === seconds ? newest - seconds : newest - oldest + 1;
        keys[at] = rank * placeBits + (total - 1 - at);
      }
      keys.sort();
      for (var k = 0; k < total; ++k) order[k] = total - 1 - keys[k] % placeBits;
      return order;
    }
    for (var i = 0; i < total; ++i) order[i] = i;
    return order.sort(function (a, b) {
      var ta = timeOf[a], tb = timeOf[b];
      if (ta !== tb) {
        if (ta !== ta) return 1;
        if (tb !== tb) return -1;
        return tb - ta;
      }
      return b - a;
    });
  }

  window.palvoSok = {
    samtaler: function (data) {
      register = data;
      data.samtaler.forEach(function (conversation, index) {
        var option = document.createElement('option');
        option.value = String(index);
        option.textContent = conversation[0];
        conversationChoice.appendChild(option);
      });
      if (data.stykker === 0) {
        ready();
        return;
      }
      say('Laster s\u00f8kedataene \u2026');
      for (var number = 1; number <= data.stykker; ++number)
        loadScript('sok/stykke-' + number + '.js');
    },
    stykke: function (number, texts, deltas, records, offsets, count) {
      var foldedTexts = folded(texts);
      pieces[number - 1] = {
        texts: texts,
        starts: null,
        folded: foldedTexts,
        foldedStarts: entryStarts(foldedTexts, count),
        deltas: deltas,
        records: records,
        offsets: offsets,
        count: count,
        first: 0
      };
      total += count;
      ++piecesIn;
      if (piecesIn === register.stykker) ready();
      else say('Laster s\u00f8kedataene \u2026 ' + piecesIn + ' av ' + register.stykker);
    }
  };

  // Words, and phrases in quotes, folded as the texts are. A phrase's words follow each other
  // with any white space between them, a line break too. Each term brings its longest word,
  // likely its rarest, for the first look through the texts.
  function termsOf(query) {
    var terms = [];
    var seen = Object.create(null);
    var pattern = /"([^"]*)"?|(\S+)/g;
    var match;
    while ((match = pattern.exec(query)) !== null) {
      var words = folded(match[1] !== undefined ? match[1] : match[2])
        .replace(/[\x1e\x1f]/g, '').split(/\s+/).filter(function (word) { return word; });
      if (words.length === 0 || seen[words.join(' ')]) continue;
      seen[words.join(' ')] = true;
      var longest = words.reduce(function (a, b) { return b.length > a.length ? b : a; });
      terms.push({
        word: longest,
        phrase: words.length > 1 ? new RegExp(words.map(function (word) {
          return word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        }).join('\\s+'), 'g') : null
      });
    }
    return terms.sort(function (a, b) { return b.word.length - a.word.length; });
  }

  // Where the term occurs in a folded text: [start, end] pairs.
  function occurrences(text, term) {
    var found = [];
    if (term.phrase) {
      term.phrase.lastIndex = 0;
      var match;
      while ((match = term.phrase.exec(text)) !== null) {
        found.push([match.index, match.index + match[0].length]);
        term.phrase.lastIndex = match.index + 1;
      }
      return found;
    }
    for (var at = text.indexOf(term.word); at !== -1; at = text.indexOf(term.word, at + 1))
      found.push([at, at + term.word.length]);
    return found;
  }

  function occursIn(text, term) {
    if (!term.phrase) return text.indexOf(term.word) !== -1;
    term.phrase.lastIndex = 0;
    return term.phrase.test(text);
  }

  // Local seconds of a day's start ("YYYY-MM-DD"), or null.
  function dayStart(value) {
    var parts = /^(-?\d+)-(\d\d)-(\d\d)$/.exec(value);
    if (!parts) return null;
    var day = new Date(0);
    day.setUTCFullYear(Number(parts[1]), Number(parts[2]) - 1, Number(parts[3]));
    return day.getTime() / 1000;
  }

  function pad(value, width) {
    var text = String(value);
    while (text.length < width) text = '0' + text;
    return text;
  }

  // As the parts show it: "2024-03-01 10:30:12 (UTC+01:00)".
  function timeText(entry) {
    var seconds = timeOf[entry];
    if (seconds !== seconds) return '';
    var offset = offsetOf[entry];
    var local = new Date((seconds + offset) * 1000);
    if (isNaN(local.getTime())) return '';
    var year = local.getUTCFullYear();
    var text = (year >= 0 && year < 1000 ? pad(year, 4) : String(year)) + '-' +
      pad(local.getUTCMonth() + 1, 2) + '-' + pad(local.getUTCDate(), 2) + ' ' +
      pad(local.getUTCHours(), 2) + ':' + pad(local.getUTCMinutes(), 2) + ':' +
      pad(local.getUTCSeconds(), 2);
    if (register.utc) return text + ' (UTC)';
    var magnitude = Math.abs(offset);
    text += ' (UTC' + (offset < 0 ? '-' : '+') + pad(Math.floor(magnitude / 3600), 2) + ':' +
      pad(Math.floor(magnitude / 60) % 60, 2);
    if (magnitude % 60 !== 0) text += ':' + pad(magnitude % 60, 2);
    return text + ')';
  }

  function entryText(entry) {
    var piece = pieces[pieceOf[entry]];
    var place = placeOf[entry];
    if (!piece.starts) piece.starts = entryStarts(piece.texts, piece.count);
    return piece.texts.substring(piece.starts[place], piece.starts[place + 1] - 1);
  }

  // Marks every occurrence of the terms in the text, found in its folded form and mapped back
  // to the characters it was folded from.
  function appendMarked(element, text, terms) {
    var foldedText = '';
    var from = [];
    var to = [];
    var segments = /\P{M}\p{M}*|\p{M}+/gu;
    var segment;
    while ((segment = segments.exec(text)) !== null) {
      var form = folded(segment[0]);
      for (var unit = 0; unit < form.length; ++unit) {
        from.push(segment.index);
        to.push(segment.index + segment[0].length);
      }
      foldedText += form;
    }
    var ranges = [];
    terms.forEach(function (term) {
      occurrences(foldedText, term).forEach(function (found) {
        ranges.push([from[found[0]], to[found[1] - 1]]);
      });
    });
    ranges.sort(function (a, b) { return a[0] - b[0] || b[1] - a[1]; });
    var written = 0;
    ranges.forEach(function (range) {
      if (range[1] <= written) return;
      var start = Math.max(range[0], written);
      element.appendChild(document.createTextNode(text.substring(written, start)));
      var mark = document.createElement('mark');
      mark.textContent = text.substring(start, range[1]);
      element.appendChild(mark);
      written = range[1];
    });
    element.appendChild(document.createTextNode(text.substring(written)));
  }

  var current = { terms: [], walked: 0, shown: 0, count: 0 };

  function showMore() {
    var fragment = document.createDocumentFragment();
    var limit = current.shown + shownAtOnce;
    while (current.walked < total && current.shown < limit) {
      var entry = newestFirst[current.walked++];
      if (!hits[entry]) continue;
      ++current.shown;
      fragment.appendChild(resultItem(entry));
    }
    resultList.appendChild(fragment);
    moreButton.hidden = current.shown >= current.count;
  }

  function resultItem(entry) {
    var conversation = register.samtaler[conversationOf[entry]];
    var item = document.createElement('li');
    item.className = 'treff';
    var link = document.createElement('a');
    link.href = conversation[1] + 'del-' + partOf[entry] + '.htm#m' + anchorOf[entry];
    var title = document.createElement('span');
    title.className = 'tittel';
    title.textContent = conversation[0];
    link.appendChild(title);
    var time = timeText(entry);
    if (time) {
      var when = document.createElement('span');
      when.className = 'tid';
      when.textContent = time;
      link.appendChild(document.createTextNode(' '));
      link.appendChild(when);
    }
    item.appendChild(link);
    var text = entryText(entry);
    var message = document.createElement('p');
    if (text.charAt(0) === attachmentMark) {
      message.className = 'melding vedlegg';
      message.appendChild(document.createTextNode('Vedlegg: '));
      text = text.substring(1);
    } else {
      message.className = 'melding';
    }
    appendMarked(message, text, current.terms);
    item.appendChild(message);
    return item;
  }

  function allOccurIn(text, terms) {
    for (var k = 0; k < terms.length; ++k)
      if (!occursIn(text, terms[k])) return false;
    return true;
  }

  function search() {
    var terms = termsOf(box.value);
    var conversation = conversationChoice.value === '' ? -1 : Number(conversationChoice.value);
    var from = dayStart(fromDay.value);
    var until = dayStart(toDay.value);
    if (until !== null) until += 86400;
    resultList.textContent = '';
    moreButton.hidden = true;
    current = { terms: terms, walked: 0, shown: 0, count: 0 };
    if (terms.length === 0) {
      say(total + ' meldinger og vedlegg i ' + register.samtaler.length + ' samtaler. ' +
        'Skriv ord for \u00e5 s\u00f8ke.');
      return;
    }
    hits.fill(0);
    var count = 0;
    var first = terms[0].word;
    pieces.forEach(function (piece) {
      var text = piece.folded;
      var starts = piece.foldedStarts;
      var place = 0;
      for (var at = text.indexOf(first); at !== -1; at = text.indexOf(first, starts[place + 1])) {
        while (starts[place + 1] <= at) ++place;
        var entry = piece.first + place;
        if (conversation !== -1 && conversationOf[entry] !== conversation) continue;
        if (from !== null || until !== null) {
          var local = timeOf[entry] + offsetOf[entry];
          if (local !== local || (from !== null && local < from) ||
              (until !== null && local >= until))
            continue;
        }
        if (!(terms.length === 1 && !terms[0].phrase) &&
            !allOccurIn(text.substring(starts[place], starts[place + 1] - 1), terms))
          continue;
        hits[entry] = 1;
        ++count;
      }
    });
    current.count = count;
    say(count === 1 ? '1 treff' : count + ' treff');
    showMore();
  }

  function ready() {
    assemble();
    var waiting = null;
    function soon() {
      clearTimeout(waiting);
      waiting = setTimeout(search, 120);
    }
    box.addEventListener('input', soon);
    conversationChoice.addEventListener('change', search);
    fromDay.addEventListener('change', search);
    toDay.addEventListener('change', search);
    document.getElementById('sok').addEventListener('submit', function (event) {
      event.preventDefault();
      clearTimeout(waiting);
      search();
    });
    moreButton.addEventListener('click', showMore);
    var asked = new URLSearchParams(location.search).get('q');
    if (asked) box.value = asked;
    search();
    document.body.setAttribute('data-klar', '');
  }
})();
