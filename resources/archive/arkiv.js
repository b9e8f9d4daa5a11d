// The archive's one script, for every page. Players fetch the first bytes of their file (its
// length, the size of a film's picture) only as they come into view, so that a part with
// many of them opens at once instead of waiting for every one.
(function () {
  'use strict';
  var players = document.querySelectorAll('audio[preload="none"], video[preload="none"]');
  // A player whose loading waits for its preload attribute goes on by itself once it is
  // raised; calling load() as well would abort that first request.
  function wake(player) {
    player.preload = 'metadata';
  }
  if (!('IntersectionObserver' in window)) {
    Array.prototype.forEach.call(players, wake);
    return;
  }
  var observer = new IntersectionObserver(function (entries) {
    entries.forEach(function (entry) {
      if (entry.isIntersecting) {
        observer.unobserve(entry.target);
        wake(entry.target);
      }
    });
  }, { rootMargin: '600px 0px' });
  Array.prototype.forEach.call(players, function (player) { observer.observe(player); });
})();
