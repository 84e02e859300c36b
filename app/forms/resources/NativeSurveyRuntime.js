// The form runtime: reads one JSON text (the form definition, the answers,
// mode and language) and answers one JSON text with the visible fields,
// their validation messages, validity, normalised answers, submission data,
// a prompt text and the referenced file names.
//
// Conditions, validators and calculated values are expressions of the
// survey format. They come from documents, so they are never run as
// script: this file reads them with its own small parser and evaluates the
// tree itself, knowing only answers, literals, operators and a short list of
// functions. Anything else is refused with a message that names the
// expression.
(function () {
    "use strict";

    // ---------------------------------------------------------------- texts
    var TEXTS = {
        nl: {
            required: "Dit veld is verplicht.",
            numberMin: "Vul een getal in van minstens {0}.",
            numberMax: "Vul een getal in van hoogstens {0}.",
            notNumber: "Vul een getal in.",
            textMin: "Vul minstens {0} tekens in.",
            textMax: "Vul hoogstens {0} tekens in.",
            regex: "Het antwoord heeft niet de juiste vorm.",
            email: "Vul een geldig e-mailadres in.",
            countMin: "Kies er minstens {0}.",
            countMax: "Kies er hoogstens {0}.",
            invalid: "Het antwoord is niet geldig.",
            rowsMin: "Voeg minstens {0} rijen toe."
        },
        en: {
            required: "This field is required.",
            numberMin: "Enter a number of at least {0}.",
            numberMax: "Enter a number of at most {0}.",
            notNumber: "Enter a number.",
            textMin: "Enter at least {0} characters.",
            textMax: "Enter at most {0} characters.",
            regex: "The answer is not in the right form.",
            email: "Enter a valid email address.",
            countMin: "Choose at least {0}.",
            countMax: "Choose at most {0}.",
            invalid: "The answer is not valid.",
            rowsMin: "Add at least {0} rows."
        }
    };

    function message(language, key, param) {
        var table = TEXTS[language] || TEXTS.en;
        var text = table[key] || TEXTS.en[key] || key;
        return text.replace("{0}", String(param));
    }

    // A text of the definition: a string, or a map of language to string.
    function loc(value, language) {
        if (typeof value === "string") return value;
        if (typeof value === "number" || typeof value === "boolean") return String(value);
        if (value && typeof value === "object" && !Array.isArray(value)) {
            if (typeof value[language] === "string") return value[language];
            if (typeof value["default"] === "string") return value["default"];
            for (var k in value) {
                if (Object.prototype.hasOwnProperty.call(value, k) && typeof value[k] === "string") return value[k];
            }
        }
        return "";
    }

    // ---------------------------------------------------------- expressions
    // A real Error, so that the engine sees the evaluation fail.
    function ExpressionError(text, where, reason) {
        var error = new Error("The expression \"" + text + "\"" + (where ? " (" + where + ")" : "") +
            " cannot be used: " + reason + ".");
        error.name = "ExpressionError";
        return error;
    }

    var KEYWORDS = {
        and: 1, or: 1, not: 1, contains: 1, notcontains: 1, anyof: 1, allof: 1, noneof: 1,
        empty: 1, notempty: 1, "true": 1, "false": 1, "null": 1, "undefined": 1
    };

    var MAX_EXPRESSION_LENGTH = 4000;
    var MAX_DEPTH = 64;

    function tokenize(text) {
        var tokens = [];
        var i = 0;
        var n = text.length;
        while (i < n) {
            var c = text.charAt(i);
            if (/\s/.test(c)) { i++; continue; }
            if (c === "{") {
                var end = text.indexOf("}", i + 1);
                if (end < 0) throw "an answer name in braces is not closed";
                var ref = text.substring(i + 1, end).trim();
                if (ref.length === 0) throw "empty braces name no answer";
                if (!/^[^{}]+$/.test(ref)) throw "braces inside an answer name";
                tokens.push({ k: "ref", v: ref });
                i = end + 1;
                continue;
            }
            if (c === "'" || c === "\"") {
                var j = i + 1;
                var s = "";
                while (j < n && text.charAt(j) !== c) {
                    if (text.charAt(j) === "\\" && j + 1 < n) { j++; }
                    s += text.charAt(j);
                    j++;
                }
                if (j >= n) throw "a text in quotes is not closed";
                tokens.push({ k: "str", v: s });
                i = j + 1;
                continue;
            }
            var num = /^(\d+(\.\d+)?|\.\d+)([eE][+-]?\d+)?/.exec(text.substring(i));
            if (num) { tokens.push({ k: "num", v: parseFloat(num[0]) }); i += num[0].length; continue; }
            var word = /^[A-Za-z_$][A-Za-z0-9_$]*/.exec(text.substring(i));
            if (word) {
                var w = word[0];
                var lower = w.toLowerCase();
                if (KEYWORDS[lower]) tokens.push({ k: "kw", v: lower });
                else tokens.push({ k: "id", v: w });
                i += w.length;
                continue;
            }
            var two = text.substring(i, i + 2);
            if (["==", "!=", "<>", "<=", ">=", "&&", "||"].indexOf(two) >= 0) {
                tokens.push({ k: "op", v: two }); i += 2; continue;
            }
            if ("=<>!+-*/%()[],".indexOf(c) >= 0) { tokens.push({ k: "op", v: c }); i++; continue; }
            throw "the character '" + c + "' is not part of the expression language";
        }
        return tokens;
    }

    var FUNCTIONS = {
        iif: function (a) { return truthy(a[0]) ? a[1] : a[2]; },
        isempty: function (a) { return isEmpty(a[0]); },
        sum: function (a) { return flat(a).reduce(function (t, x) { return t + toNumber(x, 0); }, 0); },
        min: function (a) { var l = flat(a).map(function (x) { return toNumber(x, NaN); }).filter(isFinite); return l.length ? Math.min.apply(null, l) : undefined; },
        max: function (a) { var l = flat(a).map(function (x) { return toNumber(x, NaN); }).filter(isFinite); return l.length ? Math.max.apply(null, l) : undefined; },
        avg: function (a) { var l = flat(a).map(function (x) { return toNumber(x, NaN); }).filter(isFinite); return l.length ? l.reduce(function (t, x) { return t + x; }, 0) / l.length : 0; },
        count: function (a) { return flat(a).filter(function (x) { return !isEmpty(x); }).length; },
        round: function (a) { var d = Math.pow(10, toNumber(a[1], 0)); return Math.round(toNumber(a[0], 0) * d) / d; },
        trunc: function (a) { var d = Math.pow(10, toNumber(a[1], 0)); return Math.trunc(toNumber(a[0], 0) * d) / d; },
        abs: function (a) { return Math.abs(toNumber(a[0], 0)); },
        length: function (a) { var v = a[0]; return Array.isArray(v) || typeof v === "string" ? v.length : 0; },
        today: function (a) { var d = new Date(); d.setHours(0, 0, 0, 0); d.setDate(d.getDate() + toNumber(a[0], 0)); return isoDay(d); },
        currentdate: function () { return isoDay(new Date()); },
        age: function (a) {
            var b = parseDay(a[0]);
            if (!b) return undefined;
            var now = new Date();
            var years = now.getFullYear() - b.getFullYear();
            if (now.getMonth() < b.getMonth() || (now.getMonth() === b.getMonth() && now.getDate() < b.getDate())) years--;
            return years;
        },
        year: function (a) { var d = parseDay(a[0]); return d ? d.getFullYear() : undefined; },
        lower: function (a) { return typeof a[0] === "string" ? a[0].toLowerCase() : a[0]; },
        upper: function (a) { return typeof a[0] === "string" ? a[0].toUpperCase() : a[0]; },
        concat: function (a) { return flat(a).map(function (x) { return x === undefined || x === null ? "" : String(x); }).join(""); }
    };

    function isoDay(d) {
        var m = d.getMonth() + 1;
        var day = d.getDate();
        return d.getFullYear() + "-" + (m < 10 ? "0" : "") + m + "-" + (day < 10 ? "0" : "") + day;
    }

    function parseDay(v) {
        if (typeof v !== "string") return null;
        var m = /^(\d{4})-(\d{2})-(\d{2})/.exec(v);
        if (!m) return null;
        return new Date(parseInt(m[1], 10), parseInt(m[2], 10) - 1, parseInt(m[3], 10));
    }

    function flat(list) {
        var out = [];
        list.forEach(function (x) { if (Array.isArray(x)) out = out.concat(x); else out.push(x); });
        return out;
    }

    function parseExpression(text, where) {
        if (typeof text !== "string") throw new ExpressionError(String(text), where, "it is not a text");
        if (text.length > MAX_EXPRESSION_LENGTH) throw new ExpressionError(text.substring(0, 60) + "…", where, "it is too long");
        var tokens;
        try {
            tokens = tokenize(text);
        } catch (reason) {
            throw new ExpressionError(text, where, String(reason));
        }
        var pos = 0;
        var depth = 0;
        function peek() { return tokens[pos]; }
        function isOp(v) { var t = tokens[pos]; return t && t.k === "op" && t.v === v; }
        function isKw(v) { var t = tokens[pos]; return t && t.k === "kw" && t.v === v; }
        function fail(reason) { throw new ExpressionError(text, where, reason); }
        function expect(v) { if (!isOp(v)) fail("'" + v + "' expected"); pos++; }
        function deeper() { if (++depth > MAX_DEPTH) fail("it is nested too deeply"); }

        function orExpr() {
            deeper();
            var left = andExpr();
            while (isKw("or") || isOp("||")) { pos++; left = { t: "or", a: left, b: andExpr() }; }
            depth--;
            return left;
        }
        function andExpr() {
            var left = notExpr();
            while (isKw("and") || isOp("&&")) { pos++; left = { t: "and", a: left, b: notExpr() }; }
            return left;
        }
        function notExpr() {
            if (isKw("not") || isOp("!")) { pos++; deeper(); var e = { t: "not", a: notExpr() }; depth--; return e; }
            return compare();
        }
        function compare() {
            var left = additive();
            var t = peek();
            if (t && t.k === "kw" && (t.v === "empty" || t.v === "notempty")) { pos++; return { t: t.v, a: left }; }
            if (t && t.k === "op" && ["=", "==", "!=", "<>", "<", ">", "<=", ">="].indexOf(t.v) >= 0) {
                pos++;
                return { t: "cmp", op: t.v, a: left, b: additive() };
            }
            if (t && t.k === "kw" && ["contains", "notcontains", "anyof", "allof", "noneof"].indexOf(t.v) >= 0) {
                pos++;
                return { t: t.v, a: left, b: additive() };
            }
            return left;
        }
        function additive() {
            var left = multiplicative();
            while (isOp("+") || isOp("-")) { var op = tokens[pos++].v; left = { t: "arith", op: op, a: left, b: multiplicative() }; }
            return left;
        }
        function multiplicative() {
            var left = unary();
            while (isOp("*") || isOp("/") || isOp("%")) { var op = tokens[pos++].v; left = { t: "arith", op: op, a: left, b: unary() }; }
            return left;
        }
        function unary() {
            if (isOp("-")) { pos++; deeper(); var e = { t: "neg", a: unary() }; depth--; return e; }
            return primary();
        }
        function primary() {
            var t = peek();
            if (!t) fail("it ends too early");
            pos++;
            if (t.k === "num" || t.k === "str") return { t: "lit", v: t.v };
            if (t.k === "ref") return { t: "ref", v: t.v };
            if (t.k === "kw") {
                if (t.v === "true") return { t: "lit", v: true };
                if (t.v === "false") return { t: "lit", v: false };
                if (t.v === "null" || t.v === "undefined") return { t: "lit", v: null };
                fail("'" + t.v + "' stands where a value belongs");
            }
            if (t.k === "op" && t.v === "(") { var e = orExpr(); expect(")"); return e; }
            if (t.k === "op" && t.v === "[") {
                var items = [];
                if (!isOp("]")) {
                    items.push(orExpr());
                    while (isOp(",")) { pos++; items.push(orExpr()); }
                }
                expect("]");
                return { t: "list", v: items };
            }
            if (t.k === "id") {
                var fname = t.v.toLowerCase();
                if (!isOp("(")) fail("the name \"" + t.v + "\" is unknown (answers are written in braces)");
                if (!Object.prototype.hasOwnProperty.call(FUNCTIONS, fname)) fail("the function \"" + t.v + "\" is unknown");
                pos++;
                var args = [];
                if (!isOp(")")) {
                    args.push(orExpr());
                    while (isOp(",")) { pos++; args.push(orExpr()); }
                }
                expect(")");
                return { t: "call", f: fname, v: args };
            }
            fail("'" + t.v + "' stands where a value belongs");
        }

        var tree = orExpr();
        if (pos < tokens.length) fail("'" + tokens[pos].v + "' follows a complete expression");
        return tree;
    }

    function isEmpty(v) {
        if (v === undefined || v === null) return true;
        if (typeof v === "string") return v.trim().length === 0;
        if (Array.isArray(v)) return v.length === 0;
        if (typeof v === "object") return Object.keys(v).length === 0;
        return false;
    }

    function truthy(v) {
        if (Array.isArray(v)) return v.length > 0;
        if (typeof v === "string") return v.length > 0 && v.toLowerCase() !== "false";
        return !!v;
    }

    function toNumber(v, fallback) {
        if (typeof v === "number") return v;
        if (typeof v === "boolean") return v ? 1 : 0;
        if (typeof v === "string" && v.trim().length > 0 && isFinite(Number(v))) return Number(v);
        return fallback;
    }

    function equal(a, b) {
        if (isEmpty(a) && isEmpty(b)) return true;
        if (Array.isArray(a) && Array.isArray(b)) {
            if (a.length !== b.length) return false;
            for (var i = 0; i < a.length; i++) if (!equal(a[i], b[i])) return false;
            return true;
        }
        if (typeof a === "boolean" || typeof b === "boolean") return truthy(a) === truthy(b);
        var na = toNumber(a, NaN);
        var nb = toNumber(b, NaN);
        if (!isNaN(na) && !isNaN(nb)) return na === nb;
        if (a === undefined || a === null || b === undefined || b === null) return false;
        if (typeof a === "object" || typeof b === "object") return JSON.stringify(a) === JSON.stringify(b);
        return String(a) === String(b);
    }

    function contains(container, item) {
        if (Array.isArray(container)) {
            return container.some(function (x) { return equal(x, item); });
        }
        if (typeof container === "string") return item !== undefined && item !== null && container.indexOf(String(item)) >= 0;
        return false;
    }

    function asList(v) {
        if (Array.isArray(v)) return v;
        if (v === undefined || v === null) return [];
        return [v];
    }

    function evalTree(node, scope) {
        switch (node.t) {
        case "lit": return node.v;
        case "ref": return scope.lookup(node.v);
        case "list": return node.v.map(function (n) { return evalTree(n, scope); });
        case "or": return truthy(evalTree(node.a, scope)) || truthy(evalTree(node.b, scope));
        case "and": return truthy(evalTree(node.a, scope)) && truthy(evalTree(node.b, scope));
        case "not": return !truthy(evalTree(node.a, scope));
        case "empty": return isEmpty(evalTree(node.a, scope));
        case "notempty": return !isEmpty(evalTree(node.a, scope));
        case "neg": return -toNumber(evalTree(node.a, scope), 0);
        case "contains": return contains(evalTree(node.a, scope), evalTree(node.b, scope));
        case "notcontains": return !contains(evalTree(node.a, scope), evalTree(node.b, scope));
        case "anyof": {
            var a1 = asList(evalTree(node.a, scope));
            var b1 = asList(evalTree(node.b, scope));
            return b1.some(function (x) { return contains(a1, x); });
        }
        case "allof": {
            var a2 = asList(evalTree(node.a, scope));
            var b2 = asList(evalTree(node.b, scope));
            return b2.length > 0 && b2.every(function (x) { return contains(a2, x); });
        }
        case "noneof": {
            var a3 = asList(evalTree(node.a, scope));
            var b3 = asList(evalTree(node.b, scope));
            return !b3.some(function (x) { return contains(a3, x); });
        }
        case "cmp": {
            var l = evalTree(node.a, scope);
            var r = evalTree(node.b, scope);
            switch (node.op) {
            case "=": case "==": return equal(l, r);
            case "!=": case "<>": return !equal(l, r);
            }
            var ln = toNumber(l, NaN);
            var rn = toNumber(r, NaN);
            if (isNaN(ln) || isNaN(rn)) {
                if (typeof l !== "string" || typeof r !== "string") return false;
                ln = l; rn = r;
            }
            switch (node.op) {
            case "<": return ln < rn;
            case ">": return ln > rn;
            case "<=": return ln <= rn;
            case ">=": return ln >= rn;
            }
            return false;
        }
        case "arith": {
            var x = evalTree(node.a, scope);
            var y = evalTree(node.b, scope);
            if (node.op === "+" && (typeof x === "string" || typeof y === "string") &&
                (isNaN(toNumber(x, NaN)) || isNaN(toNumber(y, NaN)))) {
                return (x === undefined || x === null ? "" : String(x)) + (y === undefined || y === null ? "" : String(y));
            }
            var xn = toNumber(x, 0);
            var yn = toNumber(y, 0);
            switch (node.op) {
            case "+": return xn + yn;
            case "-": return xn - yn;
            case "*": return xn * yn;
            case "/": return yn === 0 ? undefined : xn / yn;
            case "%": return yn === 0 ? undefined : xn % yn;
            }
            return undefined;
        }
        case "call": return FUNCTIONS[node.f](node.v.map(function (n) { return evalTree(n, scope); }));
        }
        return undefined;
    }

    // Answers by name; "a.b" reads into objects and lists; "panel.x" (and
    // "row.x") reads the row being evaluated.
    function Scope(data, calculated, row) {
        this.data = data;
        this.calculated = calculated;
        this.row = row;
    }
    Scope.prototype.lookup = function (name) {
        var parts = name.split(".").map(function (p) { return p.trim(); });
        var value;
        if ((parts[0] === "panel" || parts[0] === "row") && this.row) {
            value = this.row;
            parts.shift();
        } else if (Object.prototype.hasOwnProperty.call(this.data, parts[0])) {
            value = this.data[parts.shift()];
        } else if (Object.prototype.hasOwnProperty.call(this.calculated, parts[0])) {
            value = this.calculated[parts.shift()];
        } else {
            return undefined;
        }
        for (var i = 0; i < parts.length; i++) {
            if (value === undefined || value === null || typeof value !== "object") return undefined;
            if (parts[i] === "length" && Array.isArray(value)) { value = value.length; continue; }
            if (!Object.prototype.hasOwnProperty.call(value, parts[i])) return undefined;
            value = value[parts[i]];
        }
        return value;
    };

    function run(text, where, scope) {
        return evalTree(parseExpression(text, where), scope);
    }

    function condition(element, key, scope, fallback, label) {
        if (!Object.prototype.hasOwnProperty.call(element, key)) return fallback;
        var text = element[key];
        if (text === undefined || text === null || text === "") return fallback;
        return truthy(run(text, key + " of \"" + label + "\"", scope));
    }

    // -------------------------------------------------------------- fields
    function choiceList(element, scope, label) {
        var source = element.choices || element.rateValues || [];
        if (!Array.isArray(source)) return { values: [], labels: [], images: [] };
        var values = [];
        var labels = [];
        var images = [];
        source.forEach(function (choice) {
            var value;
            var text;
            var image;
            if (choice !== null && typeof choice === "object" && !Array.isArray(choice)) {
                if (choice.visibleIf && !truthy(run(choice.visibleIf, "visibleIf of a choice of \"" + label + "\"", scope))) return;
                value = choice.value;
                text = choice.text !== undefined ? loc(choice.text, scope.language) : undefined;
                image = typeof choice.imageLink === "string" ? choice.imageLink : undefined;
            } else {
                value = choice;
            }
            if (value === undefined || value === null || typeof value === "object") return;
            value = String(value);
            if (values.indexOf(value) >= 0) return;
            values.push(value);
            if (text !== undefined && text !== "") labels.push({ value: value, title: text });
            if (image !== undefined) images.push({ value: value, url: image });
        });
        return { values: values, labels: labels, images: images };
    }

    function stripTags(html) {
        return String(html)
            .replace(/<br\s*\/?>/gi, "\n").replace(/<\/p>/gi, "\n").replace(/<[^>]*>/g, "")
            .replace(/&nbsp;/g, " ").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, "\"")
            .replace(/&#39;/g, "'").replace(/&amp;/g, "&").trim();
    }

    var NATIVE_KINDS = {
        text: 1, comment: 1, boolean: 1, checkbox: 1, dropdown: 1, imagechoice: 1, date: 1, slider: 1,
        ranking: 1, file: 1, image: 1, signature: 1, information: 1, illustration: 1, object: 1, array: 1
    };

    // The field kind of a survey element.
    function kindOf(element) {
        if (typeof element.nativeType === "string" && NATIVE_KINDS[element.nativeType]) return element.nativeType;
        var type = typeof element.type === "string" ? element.type.toLowerCase() : "text";
        switch (type) {
        case "text":
            if (element.inputType === "date") return "date";
            if (element.inputType === "range") return "slider";
            return "text";
        case "comment": return "comment";
        case "boolean": return "boolean";
        case "checkbox": case "tagbox": return "checkbox";
        case "radiogroup": case "dropdown": return "dropdown";
        case "imagepicker": return "imagechoice";
        case "rating": return Array.isArray(element.rateValues) ? "dropdown" : "slider";
        case "slider": return "slider";
        case "ranking": return "ranking";
        case "file": return "file";
        case "signaturepad": return "signature";
        case "html": return "information";
        case "image": return "illustration";
        case "expression": return "information";
        case "multipletext": return "object";
        case "paneldynamic": case "matrixdynamic": return "array";
        case "date": return "date";
        }
        return "text";
    }

    function numberValue(v, fallback) {
        return typeof v === "number" && isFinite(v) ? v : (typeof v === "string" && v !== "" && isFinite(Number(v)) ? Number(v) : fallback);
    }

    function formatValue(v) {
        if (v === undefined || v === null) return "";
        if (typeof v === "number") return String(Math.round(v * 1e6) / 1e6);
        if (typeof v === "boolean") return v ? "true" : "false";
        if (Array.isArray(v)) return v.map(formatValue).join(", ");
        if (typeof v === "object") {
            if (typeof v.name === "string") return v.name;
            return Object.keys(v).map(function (k) { return k + ": " + formatValue(v[k]); }).join(", ");
        }
        return String(v);
    }

    // Validation messages of one answer.
    function validate(element, kind, value, present, required, ctx, scope, label) {
        var errors = [];
        var empty = isEmpty(value);
        if (required && empty) {
            ctx.valid = false;
            if (present) errors.push(loc(element.requiredErrorText, ctx.language) || message(ctx.language, "required"));
            return errors;
        }
        if (empty) return errors;
        var validators = Array.isArray(element.validators) ? element.validators : [];
        validators.forEach(function (v) {
            if (!v || typeof v !== "object") return;
            var own = loc(v.text, ctx.language);
            var type = String(v.type || "").toLowerCase();
            var fault = null;
            if (type === "numeric") {
                var n = toNumber(value, NaN);
                if (isNaN(n)) fault = message(ctx.language, "notNumber");
                else if (typeof v.minValue === "number" && n < v.minValue) fault = message(ctx.language, "numberMin", v.minValue);
                else if (typeof v.maxValue === "number" && n > v.maxValue) fault = message(ctx.language, "numberMax", v.maxValue);
            } else if (type === "text") {
                var s = typeof value === "string" ? value : formatValue(value);
                if (typeof v.minLength === "number" && v.minLength > 0 && s.length < v.minLength) fault = message(ctx.language, "textMin", v.minLength);
                else if (typeof v.maxLength === "number" && v.maxLength > 0 && s.length > v.maxLength) fault = message(ctx.language, "textMax", v.maxLength);
            } else if (type === "regex") {
                var pattern;
                try {
                    pattern = new RegExp(String(v.regex || ""), typeof v.caseInsensitive === "boolean" && v.caseInsensitive ? "i" : "");
                } catch (e) {
                    throw new ExpressionError(String(v.regex), "regex validator of \"" + label + "\"", "it is no valid pattern");
                }
                if (!pattern.test(typeof value === "string" ? value : formatValue(value))) fault = message(ctx.language, "regex");
            } else if (type === "email") {
                if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(String(value))) fault = message(ctx.language, "email");
            } else if (type === "answercount") {
                var count = Array.isArray(value) ? value.length : 1;
                if (typeof v.minCount === "number" && count < v.minCount) fault = message(ctx.language, "countMin", v.minCount);
                else if (typeof v.maxCount === "number" && count > v.maxCount) fault = message(ctx.language, "countMax", v.maxCount);
            } else if (type === "expression") {
                if (!truthy(run(v.expression, "validator of \"" + label + "\"", scope))) fault = message(ctx.language, "invalid");
            }
            if (fault !== null) errors.push(own || fault);
        });
        if (errors.length > 0) ctx.valid = false;
        return errors;
    }

    // Builds the field object of one element (visible, with its answer in
    // `data`), validates it and notes its answer for submission and prompt.
    function buildField(element, inherited, data, scope, ctx) {
        var name = typeof element.name === "string" ? element.name : (element.name !== undefined ? String(element.name) : "");
        var label = name;
        var kind = kindOf(element);
        var lang = ctx.language;
        var title = loc(element.title, lang);
        var field = { name: name, title: title || name, type: kind };
        if (typeof element.description === "string" || (element.description && typeof element.description === "object")) {
            field.description = loc(element.description, lang);
        }
        var readOnly = inherited.readOnly || element.readOnly === true || !condition(element, "enableIf", scope, true, label);
        field.readOnly = readOnly;
        var required = element.isRequired === true || element.required === true || condition(element, "requiredIf", scope, false, label);
        field.required = required;
        var present = Object.prototype.hasOwnProperty.call(data, name);
        var value = data[name];

        switch (kind) {
        case "checkbox": case "dropdown": case "imagechoice": case "ranking": {
            var choices = choiceList(element, scope, label);
            field.choices = choices.values;
            field.choiceLabels = choices.labels;
            field.choiceImages = choices.images;
            if (kind === "checkbox") field.allowCustomChoices = element.showOtherItem === true || element.hasOther === true || element.allowCustomChoices === true;
            if (kind === "imagechoice") field.multiple = element.multiSelect === true || element.multiple === true;
            break;
        }
        case "text":
            if (typeof element.inputType === "string") field.inputType = element.inputType;
            break;
        case "slider":
            field.minimum = numberValue(element.min !== undefined ? element.min : (element.rateMin !== undefined ? element.rateMin : element.minimum), kindType(element) === "rating" ? 1 : 0);
            field.maximum = numberValue(element.max !== undefined ? element.max : (element.rateMax !== undefined ? element.rateMax : element.maximum), kindType(element) === "rating" ? 5 : 100);
            field.step = numberValue(element.step !== undefined ? element.step : element.rateStep, 1);
            field.range = element.sliderType === "range" || element.range === true;
            break;
        case "file": case "image":
            field.acceptedTypes = typeof element.acceptedTypes === "string" ? element.acceptedTypes : "";
            field.multiple = element.allowMultiple === true || element.multiple === true;
            break;
        case "information":
            if (kindType(element) === "expression") {
                var computed = element.expression ? run(element.expression, "expression of \"" + label + "\"", scope) : undefined;
                ctx.data[name] = computed === undefined ? null : computed;
                field.displayText = formatValue(computed);
                value = computed;
                present = true;
            } else {
                field.displayText = element.html !== undefined ? stripTags(loc(element.html, lang)) : loc(element.displayText, lang);
                if (element.html !== undefined && !element.title) field.title = "";
            }
            break;
        case "illustration":
            field.imageURL = typeof element.imageLink === "string" ? element.imageLink : (typeof element.imageURL === "string" ? element.imageURL : "");
            if (!element.title) field.title = "";
            break;
        case "object": {
            var items = Array.isArray(element.items) ? element.items : (Array.isArray(element.fields) ? element.fields : []);
            var sub = value !== null && typeof value === "object" && !Array.isArray(value) ? value : {};
            var subCtx = { language: lang, valid: true, data: sub, prompt: [], files: ctx.files };
            field.fields = buildList(items.map(function (item) {
                var copy = {};
                for (var k in item) if (Object.prototype.hasOwnProperty.call(item, k)) copy[k] = item[k];
                if (!copy.type) copy.type = "text";
                return copy;
            }), { readOnly: readOnly }, sub, new Scope(scope.data, scope.calculated, sub), subCtx, null);
            if (!subCtx.valid) ctx.valid = false;
            break;
        }
        case "array": {
            var template = Array.isArray(element.templateElements) ? element.templateElements :
                (Array.isArray(element.columns) ? element.columns.map(function (c) {
                    var copy = {};
                    for (var k in c) if (Object.prototype.hasOwnProperty.call(c, k)) copy[k] = c[k];
                    copy.type = c.cellType || c.type || "text";
                    return copy;
                }) : (Array.isArray(element.fields) ? element.fields : []));
            var minRows = numberValue(element.minPanelCount !== undefined ? element.minPanelCount : (element.minRowCount !== undefined ? element.minRowCount : element.minRows), 0);
            var maxRows = numberValue(element.maxPanelCount !== undefined ? element.maxPanelCount : (element.maxRowCount !== undefined ? element.maxRowCount : element.maxRows), 50);
            field.minRows = Math.max(0, Math.floor(minRows));
            field.maxRows = Math.min(50, Math.max(0, Math.floor(maxRows)));
            field.fields = buildList(template, { readOnly: readOnly }, {}, new Scope({}, scope.calculated, {}), { language: lang, valid: true, data: {}, prompt: [], files: [] }, null);
            var rows = Array.isArray(value) ? value.filter(function (r) { return r !== null && typeof r === "object" && !Array.isArray(r); }) : [];
            field.rowFields = rows.map(function (row) {
                var rowScope = new Scope(scope.data, scope.calculated, row);
                rowScope.language = lang;
                var rowCtx = { language: lang, valid: true, data: row, prompt: [], files: ctx.files };
                var built = buildList(template, { readOnly: readOnly }, row, rowScope, rowCtx, null);
                if (!rowCtx.valid) ctx.valid = false;
                return built;
            });
            if (present && rows.length < field.minRows) {
                ctx.valid = false;
                field.errors = [message(lang, "rowsMin", field.minRows)];
            }
            break;
        }
        }

        var errors = kind === "information" || kind === "illustration" ? [] : validate(element, kind, value, present, required, ctx, scope, label);
        if (field.errors) errors = field.errors.concat(errors);
        field.errors = errors;

        if (kind === "file" && Array.isArray(value)) {
            value.forEach(function (entry) {
                if (entry && typeof entry === "object" && typeof entry.name === "string" && ctx.files.indexOf(entry.name) < 0) ctx.files.push(entry.name);
            });
        }
        if (present && kind !== "illustration" && !(kind === "information" && kindType(element) !== "expression")) {
            ctx.submission[name] = value === undefined ? null : value;
            if (!isEmpty(value)) ctx.prompt.push((title || name) + ": " + formatValue(value));
        }
        if (ctx.quiz && element.correctAnswer !== undefined) {
            ctx.quiz.total++;
            if (equal(value, element.correctAnswer)) ctx.quiz.correct++;
        }
        return field;
    }

    function kindType(element) { return typeof element.type === "string" ? element.type.toLowerCase() : ""; }

    // The visible fields of a list of elements; panels give their elements.
    function buildList(elements, inherited, data, scope, ctx, out) {
        var fields = out || [];
        if (!ctx.submission) ctx.submission = {};
        scope.language = ctx.language;
        (Array.isArray(elements) ? elements : []).forEach(function (element) {
            if (element === null || typeof element !== "object" || Array.isArray(element)) return;
            var label = typeof element.name === "string" ? element.name : "";
            if (element.visible === false) return;
            if (!condition(element, "visibleIf", scope, true, label)) return;
            var type = kindType(element);
            if (type === "panel") {
                var readOnly = inherited.readOnly || element.readOnly === true || !condition(element, "enableIf", scope, true, label);
                buildList(element.elements || element.questions || [], { readOnly: readOnly }, data, scope, ctx, fields);
                return;
            }
            fields.push(buildField(element, inherited, data, scope, ctx));
        });
        return fields;
    }

    function copyObject(o) {
        return o !== null && typeof o === "object" && !Array.isArray(o) ? JSON.parse(JSON.stringify(o)) : {};
    }

    function evaluate(text) {
        var input = JSON.parse(text);
        var survey = copyObject(input.surveyJson);
        var data = copyObject(input.data);
        var language = typeof input.language === "string" && input.language ? input.language : "nl";
        var mode = typeof input.mode === "string" ? input.mode : "template";
        var available = Array.isArray(input.availableFiles) ? input.availableFiles : [];

        // Calculated values, in order; a later one may read an earlier one.
        var calculated = {};
        var scope = new Scope(data, calculated, null);
        scope.language = language;
        var calcs = Array.isArray(survey.calculatedValues) ? survey.calculatedValues : [];
        calcs.forEach(function (calc) {
            if (!calc || typeof calc.name !== "string") return;
            calculated[calc.name] = calc.expression ? run(calc.expression, "calculated value \"" + calc.name + "\"", scope) : undefined;
        });

        var ctx = { language: language, valid: true, data: data, prompt: [], files: [], submission: {} };
        if (mode === "quiz") ctx.quiz = { correct: 0, total: 0 };
        var fields = [];
        var pages = Array.isArray(survey.pages) ? survey.pages : [];
        if (pages.length === 0 && (Array.isArray(survey.elements) || Array.isArray(survey.questions))) {
            pages = [{ elements: survey.elements || survey.questions }];
        }
        if (pages.length === 0 && Array.isArray(input.fields)) {
            pages = [{ elements: input.fields }];
        }
        pages.forEach(function (page) {
            if (!page || typeof page !== "object") return;
            if (page.visible === false) return;
            if (!condition(page, "visibleIf", scope, true, typeof page.name === "string" ? page.name : "page")) return;
            var readOnly = page.readOnly === true;
            buildList(page.elements || page.questions || [], { readOnly: readOnly }, data, scope, ctx, fields);
        });

        calcs.forEach(function (calc) {
            if (calc && typeof calc.name === "string" && calc.includeIntoResult === true) {
                ctx.submission[calc.name] = calculated[calc.name] === undefined ? null : calculated[calc.name];
            }
        });
        if (ctx.quiz) {
            ctx.submission.correctAnswers = ctx.quiz.correct;
            ctx.submission.questionCount = ctx.quiz.total;
        }
        var fileNames = ctx.files.filter(function (f) { return available.indexOf(f) >= 0; });

        return JSON.stringify({
            supported: true,
            fields: fields,
            valid: ctx.valid,
            data: data,
            submissionData: ctx.submission,
            prompt: ctx.prompt.join("\n"),
            fileNames: fileNames
        });
    }

    globalThis.NativeSurvey = { evaluate: evaluate };
})();
