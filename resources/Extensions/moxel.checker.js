// moxel {"id":"moxel.checker","name":"Spelling & Grammar","version":"1.0.0","author":"Amber Moxel","description":"Marks spelling and grammar in every app and fixes typos as you finish a word.","withApp":true}
// The program's own writing checker. Its marks come from the desktop's spell checker (hunspell)
// and an English grammar parser (link-grammar), both run by the program; this package carries
// the options that decide what is fixed and marked, and the words never to mark.
// Its manifest, moxel.checker.json, registers it without running it: the two describe one package.
moxel.define({
  id: 'moxel.checker',
  name: 'Spelling & Grammar',
  version: '1.0.0',
  author: 'Amber Moxel',
  description: 'Marks spelling and grammar in every app and fixes typos as you finish a word.',
  analyze: () => [],
  settings: [
    { id: 'fix', title: 'Fix typos as you type', type: 'toggle', heading: 'Typos',
      help: 'A misspelt word is corrected as you finish it, when the dictionary is sure of the fix.', value: true },
    { id: 'underline', title: 'Underline', type: 'choice', heading: 'Marks',
      help: 'What is marked under your words. Point at a mark to see why.',
      options: ['Spelling and grammar', 'Spelling only', 'Grammar only'], value: 'Spelling and grammar' },
    { id: 'accepted', title: 'Words to accept', type: 'list', heading: 'Words',
      help: 'Never marked or fixed, in any app.', columns: [{ id: 'word', title: 'Word' }], value: [] }
  ]
});
